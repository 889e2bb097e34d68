#include "net/update/staged_program.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "engine/fs/data_folder_hold.h"
#include "net/update/update_crypto.h"
#include "script/private_file.h"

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

}  // namespace

// Through the data folder's one writer of private files, whose temporary
// file has the shape that the start clears of crash leftovers
// (engine/fs/temporary_files.h).
bool writeFileAtomically(const std::string& path, std::string_view bytes, mode_t mode) {
    const size_t nameStart = path.rfind('/') + 1;
    const std::string folder = path.substr(0, nameStart);
    // A folder made here is flushed into its parent before the file is told staged.
    if (!script::private_file::ensureFolder(folder, 0755, nullptr))
        return false;
    // In place but not flushed is staged: what a start finds is checked
    // against its list before it runs anyway.
    return script::private_file::inPlace(
        script::private_file::writeAtomically(folder, path.substr(nameStart), bytes, mode, nullptr));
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
    // The new build waits for this process to let go of the data folder
    // (it ends, or, for a build it waits for, lets go now): it is told so.
    const std::string prefix = std::string(engine::file::kUpdateHandOverVariable) + "=";
    const std::string handOver = prefix + std::to_string(::getpid());
    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry)
        if (std::string_view(*entry).rfind(prefix, 0) != 0)
            environment.push_back(*entry);
    environment.push_back(const_cast<char*>(handOver.c_str()));
    environment.push_back(nullptr);
    pid_t child = -1;
    if (::posix_spawn(&child, self.c_str(), nullptr, nullptr, pointers.data(), environment.data()) != 0 || child <= 0)
        return false;
    if (wait) {
        engine::file::letGoOfDataFolder();
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    return true;
}

}  // namespace vek
