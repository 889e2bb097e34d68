#include "board/memory/image_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "script/private_file.h"

namespace board {
namespace {

// The image is the cabinet's money: nobody else on the machine reads or changes it.
constexpr mode_t kFileMode = 0600;
// A damaged file larger than this is not copied (the image is 11,774 bytes).
constexpr size_t kMaxCopiedBytes = 16 << 20;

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
        error = "can't read the state of " + path() + ": " + std::strerror(errno);
        return {};
    }
    if (!S_ISREG(info.st_mode)) {
        error = "can't keep " + path() + " aside: not a regular file";
        return {};
    }
    // Named by the damaged file's own time: a file nobody has written since
    // gets the same name at every start, and a copy that holds it whole is
    // kept as it is.
    const std::string aside = _name + ".damaged-" + std::to_string(info.st_mtim.tv_sec);
    using script::private_file::ReadStatus;
    std::string damaged;
    int errorNumber = 0;
    switch (script::private_file::readBounded(path(), kMaxCopiedBytes, damaged, &errorNumber)) {
    case ReadStatus::Ok: break;
    case ReadStatus::TooLarge:
        error = "can't keep " + path() + " aside: longer than " + std::to_string(kMaxCopiedBytes) + " bytes";
        return {};
    case ReadStatus::Missing:
    case ReadStatus::Failed:
        error = "can't keep " + path() + " aside: " + script::private_file::readFailureText(errorNumber);
        return {};
    }
    // A copy that a cut left empty or short, or that another file took the
    // name of, is made again: the attendant's evidence is the damaged file
    // as it is.
    std::string copy;
    if (script::private_file::readBounded(_folder + aside, damaged.size(), copy) == ReadStatus::Ok && copy == damaged)
        return aside;
    std::string failure;
    if (!script::private_file::inPlace(
            script::private_file::writeAtomically(_folder, aside, damaged, kFileMode, &failure))) {
        error = "can't keep " + path() + " aside: " + failure;
        return {};
    }
    return aside;
}

void ImageFile::removeStaleTemporaries() const { script::private_file::removeTemporaries(_folder, _name); }

}  // namespace board
