#pragma once
// The accounting image of a cabinet without a game board: one file in the
// "saves" folder, replaced at every hand-over through a flushed temporary
// file, a rename and a flushed folder, so that a crash or a power cut leaves
// the image before or after the last committed change, never a mix.
#include <cstdint>
#include <span>
#include <string>

namespace board {

class ImageFile {
public:
    // `folder` ends with "/".
    ImageFile(std::string folder, std::string name);

    // The stored image when the file exists and has exactly `image.size()`
    // bytes; false (and `image` untouched) otherwise.
    bool load(std::span<uint8_t> image) const;
    // Replaces the file; false with `error` set when it failed, and then the
    // old file is still there.
    bool save(std::span<const uint8_t> image, std::string& error) const;

    std::string path() const { return _folder + _name; }

private:
    std::string _folder;
    std::string _name;
};

}  // namespace board
