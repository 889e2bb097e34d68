/*
 * Replaces, deletes and reads files in the writable data folder, reporting failures through
 * results. The folder is asked for on each call and the name appended as it stands, so no state is
 * kept here. Replacing and whole reads go through private_file, while deleting and prefix reads
 * make the system calls directly.
 */
#include "data/flat/image_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/fs/data_folder_hold.h"
#include "engine/fs/file.h"
#include "script/private_file.h"

namespace flat_memory::image_files {
namespace {

// Images hold game data that other users of the machine have no business
// reading or changing.
constexpr mode_t kFileMode = 0600;

}  // namespace

std::string folder() { return engine::file::getWritableFileSystem().getPath(); }

std::string readRefusal(const std::string& name) { return engine::file::dataFolderHoldRefusal(folder() + name); }

SaveResult replace(const std::string& name, std::string_view bytes) {
    SaveResult result;
    const auto written = script::private_file::writeAtomically(folder(), name, bytes, kFileMode, &result.error);
    result.ok = script::private_file::inPlace(written);
    // Stricter than `ok`: true for the exact result Replaced, so a caller can tell a file that is
    // merely in place from one also flushed.
    result.flushed = written == script::private_file::WriteResult::Replaced;
    return result;
}

SaveResult remove(const std::string& name) {
    const std::string path = folder() + name;
    // Asked before unlink, so a refusal leaves the file where it is.
    if (std::string refused = engine::file::dataFolderHoldRefusal(path); !refused.empty())
        return {false, "can't delete file " + path + ": " + refused};
    // A file already gone counts as success, so deleting twice is harmless.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT)
        return {};
    return {false, "can't delete file " + path + ": " + std::strerror(errno)};
}

script::private_file::ReadStatus readPrefix(const std::string& name, size_t limit, std::string& bytes,
                                            int& errorNumber) {
    using script::private_file::ReadStatus;
    bytes.clear();
    errorNumber = 0;
    const std::string path = folder() + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return ReadStatus::Missing;
        errorNumber = errno;
        return ReadStatus::Failed;
    }
    // Takes the error number by value before close runs, since close may overwrite errno.
    auto fail = [&](int number) {
        errorNumber = number;
        ::close(fd);
        bytes.clear();
        return ReadStatus::Failed;
    };
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return fail(errno);
    // Checks the opened descriptor, not the path, so the answer concerns the very file read below.
    // A directory can be opened read-only and is turned away here.
    if (!S_ISREG(info.st_mode))
        return fail(0);
    bytes.resize(limit);
    size_t got = 0;
    // One read may return less than asked, so it repeats until the limit or the end of the file.
    // With limit 16 and a 10-byte file, the first read gives 10, the next 0, and the buffer is cut
    // to 10.
    while (got < limit) {
        const ssize_t count = ::read(fd, bytes.data() + got, limit - got);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return fail(errno);
        if (count == 0)
            break;
        got += static_cast<size_t>(count);
    }
    ::close(fd);
    bytes.resize(got);
    return ReadStatus::Ok;
}

script::private_file::ReadStatus readWhole(const std::string& name, size_t limit, std::string& bytes) {
    return script::private_file::readBounded(folder() + name, limit, bytes);
}

}  // namespace flat_memory::image_files
