#include "net/update/staged_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "net/update/update_crypto.h"

extern char** environ;

namespace vek {
namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : _fd(fd) {}
    ~Descriptor() {
        if (_fd >= 0)
            ::close(_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return _fd; }
    explicit operator bool() const { return _fd >= 0; }

private:
    int _fd;
};

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

bool readAll(int fd, std::string& bytes) {
    bytes.clear();
    char block[65536];
    for (;;) {
        const ssize_t got = ::pread(fd, block, sizeof(block), static_cast<off_t>(bytes.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        bytes.append(block, static_cast<size_t>(got));
    }
}

std::string temporaryName(const std::string& path) {
    std::random_device random;
    return path + ".part" + std::to_string(random() % 1000000);
}

}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty())
        std::filesystem::create_directories(folder, error);
    const std::string temporary = temporaryName(path);
    {
        Descriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!fd)
            return false;
        if (!writeAll(fd.get(), bytes) || ::fchmod(fd.get(), mode) != 0 || ::fsync(fd.get()) != 0) {
            ::unlink(temporary.c_str());
            return false;
        }
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    Descriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir)
        ::fsync(dir.get());
    return true;
}

bool readWholeFile(const std::string& path, std::string& bytes) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    return fd && readAll(fd.get(), bytes);
}

bool startVerifiedProgram(const std::string& path, int64_t size, const std::string& digest, mode_t mode,
                          const std::vector<std::string>& arguments, bool wait) {
    // Without O_CLOEXEC: the new process is started from this descriptor
    // (/proc/self/fd/N), so what was checked is what runs, and an
    // interpreted program can still open its own file through it.
    Descriptor fd(::open(path.c_str(), O_RDONLY));
    if (!fd)
        return false;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != size)
        return false;
    std::string bytes;
    if (!readAll(fd.get(), bytes) || static_cast<int64_t>(bytes.size()) != size || sha256(bytes, true) != digest)
        return false;
    // Without an execute bit the start is refused, whoever the caller is.
    if ((info.st_mode & 07777) != mode && ::fchmod(fd.get(), mode) != 0)
        return false;

    const std::string self = "/proc/self/fd/" + std::to_string(fd.get());
    std::vector<std::string> argv;
    argv.reserve(arguments.size() + 1);
    argv.push_back(path);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& argument : argv)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    pid_t child = -1;
    if (::posix_spawn(&child, self.c_str(), nullptr, nullptr, pointers.data(), environ) != 0 || child <= 0)
        return false;
    if (wait) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    return true;
}

}  // namespace vek
