#pragma once
// The one replacement of a file of the data folder (the accounting image,
// the game-data slots, the scripts' images, side files and store, the
// ImGui settings, a staged update): written so that a crash or a full disk
// leaves either the old or the new content, never a mix, and saying what
// the file holds afterwards. Folders are given with their trailing "/" (""
// is the current directory).
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace engine::file {

// What a replacement did to the file.
enum class WriteResult {
    Replaced,  // the new content is in place and flushed, the rename too
    // The old file is untouched and no temporary file is left at the
    // folder's path (one on a disk that has left the path stays there, as a
    // crash's does, for the next start to clear). A rename that reported a
    // failure is one unless there is evidence that it took place (below).
    Failed,
    // The new content is in place (every later read and start finds it) but
    // the folder could not be opened or flushed after the rename, or the
    // rename reported a failure that it had not: the folder, opened anew
    // and still the data folder of the start, no longer holds the temporary
    // and the file holds the new bytes. A power cut may still bring the old
    // file back. Never reported as a failure: the file no longer holds what
    // a failure would promise.
    ReplacedNotFlushed,
};

// Whether the new content is in place (Replaced or ReplacedNotFlushed).
inline bool inPlace(WriteResult result) { return result != WriteResult::Failed; }

// Replaces folder + name with the bytes: a new temporary file beside it
// (created with `mode`, named as temporary_files.h says), written
// in full, flushed to the device, renamed over the old file, and the folder
// flushed so that the rename itself survives a power cut. A folder below
// the watched data folder is written only while that folder is still the
// disk first seen (data_folder_guard.h). `error` says what failed (Failed)
// or what could not be flushed (ReplacedNotFlushed).
WriteResult writeAtomically(const std::string& folder, const std::string& name, std::string_view bytes, mode_t mode,
                            std::string* error);

// The same replacement written as its bytes come (a download), never held
// whole: open() makes the temporary, append() writes to it, commit() flushes
// it and renames it over the file as writeAtomically does. A replacement
// that is dropped (destroyed before its commit, or failed) leaves the old
// file and takes its temporary away. One thread at a time.
class StreamedReplacement {
public:
    StreamedReplacement(std::string folder, std::string name, mode_t mode);
    ~StreamedReplacement();
    StreamedReplacement(const StreamedReplacement&) = delete;
    StreamedReplacement& operator=(const StreamedReplacement&) = delete;

    // A new temporary (an earlier one is dropped); false with `error` set.
    bool open(std::string* error);
    // False with `error` set, and the temporary dropped, when a write fails.
    bool append(std::string_view bytes, std::string* error);
    // Bytes appended since open().
    uint64_t written() const { return _written; }
    // The temporary's path while one is open.
    const std::string& temporaryPath() const { return _temporaryPath; }
    WriteResult commit(std::string* error);
    // Takes the temporary away, leaving the file as it was.
    void drop();

private:
    std::string _folder;
    std::string _name;
    mode_t _mode;
    int _fd = -1;
    std::string _temporaryPath;
    uint64_t _written = 0;
};

}  // namespace engine::file
