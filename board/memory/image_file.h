#pragma once
// The accounting image of a cabinet without a game board: one file in the
// "saves" folder, replaced at every hand-over through a flushed temporary
// file, a rename and a flushed folder, so that a crash or a power cut leaves
// the image before or after the last committed change, never a mix. Only a
// missing file is a first start: a file that exists but cannot be the image
// is damage, and a copy of it is kept aside for the attendant; a file that
// the system could not read (an I/O error, no descriptor left) may be good
// and is neither.
#include <cstdint>
#include <span>
#include <string>

#include "script/private_file.h"

namespace board {

class ImageFile {
public:
    enum class Load { Loaded, Missing, Damaged, Unreadable };

    // `folder` ends with "/".
    ImageFile(std::string folder, std::string name);

    // Loaded: the file held exactly `image.size()` bytes, now in `image`.
    // Missing: there is no file. Damaged: the file exists but is not a
    // regular file or is of another size. Unreadable: the system could not
    // open or read it (an I/O error, no descriptor left: the file itself may
    // be good). `problem` says which, with the system's reason for
    // Unreadable. `image` is untouched unless Loaded.
    Load load(std::span<uint8_t> image, std::string& problem) const;
    // Replaces the file (script/private_file.h says what each result leaves
    // on disk); `error` is set unless Replaced.
    script::private_file::WriteResult save(std::span<const uint8_t> image, std::string& error) const;
    // Copies the file as it is now to "<name>.damaged-<modification time>"
    // beside it through the flushed replacement (once: a copy that holds the
    // same file whole at a later start is kept; one missing, empty or
    // different is made again) and returns the copy's name; empty with
    // `error` set when no copy could be made. The file itself stays where it is, so that every start finds
    // the damage until the attendant deals with it.
    std::string keepAside(std::string& error) const;
    // Removes the temporary files that saves interrupted by a crash left
    // behind. Only at start, before the first save.
    void removeStaleTemporaries() const;

    std::string path() const { return _folder + _name; }

private:
    std::string _folder;
    std::string _name;
};

}  // namespace board
