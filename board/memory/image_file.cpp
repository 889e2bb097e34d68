#include "board/memory/image_file.h"

#include <string_view>

#include "script/private_file.h"

namespace board {
namespace {

// The image is the cabinet's money: nobody else on the machine reads or changes it.
constexpr mode_t kFileMode = 0600;

}  // namespace

ImageFile::ImageFile(std::string folder, std::string name) : _folder(std::move(folder)), _name(std::move(name)) {}

bool ImageFile::load(std::span<uint8_t> image) const {
    std::string bytes;
    if (script::private_file::readBounded(path(), image.size(), bytes) != script::private_file::ReadStatus::Ok ||
        bytes.size() != image.size())
        return false;
    std::copy(bytes.begin(), bytes.end(), image.begin());
    return true;
}

bool ImageFile::save(std::span<const uint8_t> image, std::string& error) const {
    const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
    return script::private_file::writeAtomically(_folder, _name, bytes, kFileMode, &error);
}

}  // namespace board
