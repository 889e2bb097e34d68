#include "board/memory/image_file.h"

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "script/private_file.h"

namespace board {
namespace {

// The image is the cabinet's money: nobody else on the machine reads or changes it.
constexpr mode_t kFileMode = 0600;

}  // namespace

ImageFile::ImageFile(std::string folder, std::string name) : _folder(std::move(folder)), _name(std::move(name)) {}

ImageFile::Load ImageFile::load(std::span<uint8_t> image, std::string& problem) const {
    using script::private_file::ReadStatus;
    std::string bytes;
    int errorNumber = 0;
    switch (script::private_file::readBounded(path(), image.size(), bytes, &errorNumber)) {
    case ReadStatus::Missing: return Load::Missing;
    case ReadStatus::Failed:
        if (errorNumber == 0) {
            problem = "not a regular file";
            return Load::Damaged;
        }
        problem = "can't read " + path() + ": " + std::strerror(errorNumber);
        return Load::Unreadable;
    case ReadStatus::TooLarge: problem = "longer than " + std::to_string(image.size()) + " bytes"; return Load::Damaged;
    case ReadStatus::Ok: break;
    }
    if (bytes.size() != image.size()) {
        problem = std::to_string(bytes.size()) + " bytes of " + std::to_string(image.size());
        return Load::Damaged;
    }
    std::copy(bytes.begin(), bytes.end(), image.begin());
    return Load::Loaded;
}

script::private_file::WriteResult ImageFile::save(std::span<const uint8_t> image, std::string& error) const {
    const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
    return script::private_file::writeAtomically(_folder, _name, bytes, kFileMode, &error);
}

std::string ImageFile::keepAside(std::string& error) const {
    struct stat info {};
    if (::lstat(path().c_str(), &info) != 0) {
        error = "can't read the state of " + path();
        return {};
    }
    // Named by the damaged file's own time: a file nobody has written since
    // gets the same name at every start and is copied once.
    const std::string aside = _name + ".damaged-" + std::to_string(info.st_mtim.tv_sec);
    std::error_code failed;
    namespace fs = std::filesystem;
    if (fs::exists(_folder + aside, failed))
        return aside;
    if (S_ISREG(info.st_mode))
        fs::copy_file(path(), _folder + aside, fs::copy_options::skip_existing, failed);
    else
        failed = std::make_error_code(std::errc::not_supported);
    if (failed) {
        error = "can't keep " + path() + " aside: " + failed.message();
        return {};
    }
    return aside;
}

void ImageFile::removeStaleTemporaries() const { script::private_file::removeTemporaries(_folder, _name); }

}  // namespace board
