#include "script/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/fs/temporary_files.h"

namespace script::private_file {
namespace {

std::string describe(const char* what, const std::string& path, int errorNumber) {
    return std::string(what) + " " + path + ": " + std::strerror(errorNumber);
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

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool ensureFolder(const std::string& folder, mode_t mode, std::string* error) {
    if (folder.empty() || isFolder(folder))
        return true;
    // Each prefix ending at a separator, outermost first.
    for (size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1)) {
        const std::string prefix = folder.substr(0, at);
        if (::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST) {
            setError(error, describe("can't create folder", prefix, errno));
            return false;
        }
    }
    if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST) {
        setError(error, describe("can't create folder", folder, errno));
        return false;
    }
    if (!isFolder(folder)) {
        setError(error, "not a folder: " + folder);
        return false;
    }
    return true;
}

bool writeAtomically(const std::string& folder, const std::string& name, std::string_view bytes, mode_t mode,
                     std::string* error) {
    const std::string target = folder + name;
    // A hidden name unique to this write, so that concurrent writers and
    // leftovers of a crash never collide with the real file; its shape is
    // the one that the start clears of crash leftovers.
    const std::string pattern = engine::file::temporaryTemplate(folder, name);
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        setError(error, describe("can't create file", pattern, errno));
        return false;
    }
    const std::string temporaryPath(temporary.data());
    auto fail = [&](const char* what, int errorNumber, bool open) {
        if (open)
            ::close(fd);
        ::unlink(temporaryPath.c_str());
        setError(error, describe(what, target, errorNumber));
        return false;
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
    const std::string folderPath = folder.empty() ? "." : folder;
    const int folderFd = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        setError(error, describe("can't open folder", folderPath, errno));
        return false;
    }
    const bool flushed = ::fsync(folderFd) == 0;
    const int flushError = errno;
    ::close(folderFd);
    // The new content is in place but may not survive a power cut.
    if (!flushed) {
        setError(error, describe("can't flush folder", folderPath, flushError));
        return false;
    }
    return true;
}

void removeTemporaries(const std::string& folder, const std::string& name) {
    engine::file::removeTemporariesOf(folder, name);
}

ReadStatus readBounded(const std::string& path, size_t maxBytes, std::string& bytes) {
    bytes.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ReadStatus::Missing : ReadStatus::Failed;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return ReadStatus::Failed;
    }
    if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
        ::close(fd);
        return ReadStatus::TooLarge;
    }
    // Read to the end rather than trusting the size: the file may change.
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            bytes.clear();
            return ReadStatus::Failed;
        }
        if (got == 0)
            break;
        if (bytes.size() + static_cast<size_t>(got) > maxBytes) {
            ::close(fd);
            bytes.clear();
            return ReadStatus::TooLarge;
        }
        bytes.append(chunk, static_cast<size_t>(got));
    }
    ::close(fd);
    return ReadStatus::Ok;
}

}  // namespace script::private_file
