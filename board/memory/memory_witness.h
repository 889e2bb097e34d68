#pragma once
// The witness that an accounting memory is kept in a file: a small file
// outside the data folder, written once the memory's image has first been
// stored, that names the image and the time its memory began. A start that
// finds no image where a witness names one (the data folder's disk not
// mounted, the folder removed) is not a first start: a new memory there
// would take the place of figures that may come back with the disk. Where
// no witness names the image (a new cabinet, a data folder of its own as the
// tests and the demo start in), a missing image is a first start.
#include <cstdint>
#include <string>

#include "script/private_file.h"

namespace board {

class MemoryWitness {
public:
    enum class Says {
        Nothing,     // no witness file
        Elsewhere,   // the witness of an image at another path
        Here,        // the witness of this image
        Unreadable,  // a file that could not be read or is no witness
    };
    struct Reading {
        Says says = Says::Nothing;
        // Here: the time the memory began, as the witness says it;
        // Unreadable: why.
        std::string text;
        std::string content;  // the file as read
    };

    explicit MemoryWitness(std::string path);

    Reading read(const std::string& imagePath) const;
    // The witness of the image at imagePath whose memory began at `begun`
    // (Unix seconds).
    static std::string contentFor(const std::string& imagePath, int64_t begun);
    // Replaces the file with `content` (its folder made when missing);
    // `error` is set unless Replaced.
    script::private_file::WriteResult write(const std::string& content, std::string& error) const;

    const std::string& path() const { return _path; }

private:
    std::string _path;
};

// Whether a start that read `witnessed` for the image at imagePath finds no
// image where the witness names one (or where the witness cannot be read):
// not a first start, and nothing is to be written.
bool witnessedImageMissing(const MemoryWitness::Reading& witnessed, const std::string& imagePath);

}  // namespace board
