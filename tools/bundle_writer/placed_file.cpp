/*
 * Reads a file into memory only if it is a regular one within the limit, and otherwise says why
 * not. The path is checked first by name and again through the open descriptor, since the two may
 * not be the same file. Each outcome is returned in the PlacedFile's status rather than thrown.
 */
#include "tools/bundle_writer/placed_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace bundle_writer {
namespace {

std::string kindOf(mode_t mode) {
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISDIR(mode))
        return "a folder";
    return "no regular file";
}

}  // namespace

PlacedFile readPlacedFile(const std::filesystem::path& path, uint64_t limit) {
    PlacedFile placed;
    struct stat entry {};
    // lstat describes a link itself, not its target. A missing entry or parent folder keeps the
    // default status, Missing.
    if (::lstat(path.c_str(), &entry) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            placed.status = PlacedRead::Refused;
            placed.reason = std::strerror(errno);
        }
        return placed;
    }
    // Set ahead, so that the early returns below report a refusal unless they set another status.
    placed.status = PlacedRead::Refused;
    if (!S_ISREG(entry.st_mode)) {
        placed.reason = kindOf(entry.st_mode);
        return placed;
    }
    // Opened without following a link or waiting: what was checked above may
    // have been replaced since.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        // ELOOP is what O_NOFOLLOW gives for a link at the end of the path.
        placed.reason = errno == ELOOP ? "a symbolic link" : std::strerror(errno);
        return placed;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        placed.reason = kindOf(status.st_mode);
        ::close(fd);
        return placed;
    }
    placed.size = uint64_t(status.st_size);
    // The limit itself is still allowed: with a limit of 100, a file of 100 bytes is read and one
    // of 101 is not.
    if (placed.size > limit) {
        placed.status = PlacedRead::TooLarge;
        ::close(fd);
        return placed;
    }
    // The buffer keeps the size seen at the start, which bounds the loop even if the file grows.
    placed.bytes.resize(size_t(placed.size));
    size_t done = 0;
    while (done < placed.bytes.size()) {
        const ssize_t n = ::read(fd, placed.bytes.data() + done, placed.bytes.size() - done);
        // A signal interrupted the call before it read anything; the same range is asked for
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            placed.reason = std::strerror(errno);
            placed.bytes.clear();
            ::close(fd);
            return placed;
        }
        if (n == 0)
            break;
        done += size_t(n);
    }
    // A file cut short while it was read is what it holds now.
    placed.bytes.resize(done);
    // A file of 100 bytes cut to 60 during the read comes back as 60 bytes with size 60.
    placed.size = done;
    ::close(fd);
    placed.status = PlacedRead::Read;
    return placed;
}

}  // namespace bundle_writer
