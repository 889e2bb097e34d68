/*
 * Flushes a folder through a read-only descriptor, and finds the folder that holds a path from its
 * text alone.
 */
#include "engine/fs/folder_flush.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine::file {

std::string flushFolder(const std::string& folder) {
    const std::string path = folder.empty() ? "." : folder;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return "can't open folder " + path + ": " + std::strerror(errno);
    const bool flushed = ::fsync(fd) == 0;
    // Saved before close, which may overwrite errno.
    const int flushError = errno;
    ::close(fd);
    return flushed ? std::string() : "can't flush folder " + path + ": " + std::strerror(flushError);
}

std::string parentFolder(const std::string& path) {
    if (path.size() < 2)
        return path == "/" ? "/" : "";
    // The search skips the last character so that a trailing slash is not taken for the separator:
    // "a/b/" gives "a/", and "/a" gives "/".
    const size_t slash = path.find_last_of('/', path.size() - 2);
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace engine::file
