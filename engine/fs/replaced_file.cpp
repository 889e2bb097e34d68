#include "engine/fs/replaced_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/fs/temporary_files.h"

namespace engine::file {
namespace {

std::string describe(const std::string& what, const std::string& path, int errorNumber) {
    return what + " " + path + ": " + std::strerror(errorNumber);
}

void setError(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

}  // namespace

WriteResult writeAtomically(const std::string& folder, const std::string& name, std::string_view bytes, mode_t mode,
                            std::string* error) {
    const std::string target = folder + name;
    // A hidden name unique to this write, so that concurrent writers and
    // leftovers of a crash never collide with the real file; its shape is
    // the one that the start clears of crash leftovers.
    const std::string pattern = temporaryTemplate(folder, name);
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        setError(error, describe("can't create file", pattern, errno));
        return WriteResult::Failed;
    }
    const std::string temporaryPath(temporary.data());
    auto fail = [&](const char* what, int errorNumber, bool open) {
        if (open)
            ::close(fd);
        ::unlink(temporaryPath.c_str());
        setError(error, describe(what, target, errorNumber));
        return WriteResult::Failed;
    };
    if (::fchmod(fd, mode) != 0)
        return fail("can't set the mode of", errno, true);
    if (!writeAll(fd, bytes))
        return fail("can't write", errno, true);
    if (::fsync(fd) != 0)
        return fail("can't flush", errno, true);
    if (::close(fd) != 0)
        return fail("can't close", errno, false);
    if (::rename(temporaryPath.c_str(), target.c_str()) != 0)
        return fail("can't replace", errno, false);
    // From here on the new content is in place: a failure only leaves the
    // rename at the mercy of a power cut.
    const std::string folderPath = folder.empty() ? "." : folder;
    const int folderFd = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        setError(error, describe("replaced " + target + " but can't open folder", folderPath, errno));
        return WriteResult::ReplacedNotFlushed;
    }
    const bool flushed = ::fsync(folderFd) == 0;
    const int flushError = errno;
    ::close(folderFd);
    if (!flushed) {
        setError(error, describe("replaced " + target + " but can't flush folder", folderPath, flushError));
        return WriteResult::ReplacedNotFlushed;
    }
    return WriteResult::Replaced;
}

}  // namespace engine::file
