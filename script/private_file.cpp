#include "script/private_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/fs/data_folder_guard.h"
#include "engine/fs/folder_flush.h"
#include "engine/fs/temporary_files.h"

namespace script::private_file {
namespace {

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool ensureFolder(const std::string& folder, mode_t mode, std::string* error) {
    auto refuse = [error](std::string text) {
        if (error)
            *error = std::move(text);
        return false;
    };
    if (const std::string moved = engine::file::dataFolderMoved(folder); !moved.empty())
        return refuse("can't create folder " + folder + ": " + moved);
    if (folder.empty() || isFolder(folder))
        return true;
    // Each prefix ending at a separator, outermost first, and the folder
    // itself; those made here, innermost last.
    std::vector<std::string> made;
    auto makeOne = [&](const std::string& path) {
        if (::mkdir(path.c_str(), mode) == 0)
            made.push_back(path);
        else if (errno != EEXIST)
            return false;
        return true;
    };
    for (size_t at = folder.find('/', 1); at != std::string::npos; at = folder.find('/', at + 1)) {
        const std::string prefix = folder.substr(0, at);
        if (!makeOne(prefix))
            return refuse("can't create folder " + prefix + ": " + std::strerror(errno));
    }
    if (folder.back() != '/' && !makeOne(folder))
        return refuse("can't create folder " + folder + ": " + std::strerror(errno));
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return refuse("can't create folder " + folder + ": " + std::strerror(errno));
    if (!S_ISDIR(info.st_mode))
        return refuse("can't create folder " + folder + ": " + std::strerror(ENOTDIR));
    // A new folder is only an entry of its parent until the parent is
    // flushed: a power cut could take it with every file kept inside. A
    // folder whose entry could not be flushed is removed again, so that the
    // next call makes it anew instead of finding it and trusting it.
    for (const std::string& path : made) {
        if (const std::string flushError = engine::file::flushFolder(engine::file::parentFolder(path));
            !flushError.empty()) {
            for (auto undo = made.rbegin(); undo != made.rend(); ++undo)
                ::rmdir(undo->c_str());
            return refuse("can't keep the new folder " + path + ": " + flushError);
        }
    }
    return true;
}

void removeTemporaries(const std::string& folder, const std::string& name) {
    engine::file::removeTemporariesOf(folder, name);
}

ReadStatus readBounded(const std::string& path, size_t maxBytes, std::string& bytes, int* errorNumber) {
    bytes.clear();
    auto failed = [errorNumber](int number) {
        if (errorNumber)
            *errorNumber = number;
        return ReadStatus::Failed;
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? ReadStatus::Missing : failed(errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int number = errno;
        ::close(fd);
        return failed(number);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return failed(0);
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
            const int number = errno;
            ::close(fd);
            bytes.clear();
            return failed(number);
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

std::string readFailureText(int errorNumber) {
    return errorNumber == 0 ? "not a regular file" : std::strerror(errorNumber);
}

}  // namespace script::private_file
