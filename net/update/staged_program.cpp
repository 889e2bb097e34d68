#include "net/update/staged_program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/process/update_hand_over.h"
#include "script/crypto.h"
#include "script/installation_folder.h"
#include "script/private_file.h"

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

// The SHA-256 of the open file read in blocks (never held whole), and its
// size; the empty text when it cannot be read or hashed.
std::string digestOf(int fd, int64_t& size) {
    size = 0;
    try {
        crypto::Sha256Stream digest;
        char block[65536];
        for (;;) {
            const ssize_t got = ::pread(fd, block, sizeof(block), static_cast<off_t>(size));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return std::string();
            if (got == 0)
                return digest.finish(true).value_or(std::string());
            if (!digest.add(std::string_view(block, static_cast<size_t>(got))))
                return std::string();
            size += got;
        }
    } catch (const std::exception&) {
        return std::string();  // libcrypto could not be loaded
    }
}

void setWhy(std::string* why, std::string text) {
    if (why)
        *why = std::move(text);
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

std::string fileDigest(const std::string& path, int64_t& size) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    size = -1;
    return fd ? digestOf(fd.get(), size) : std::string();
}

std::unique_ptr<engine::process::NewBuild> startVerifiedProgram(const std::string& path, int64_t size,
                                                                const std::string& digest, mode_t mode,
                                                                const std::vector<std::string>& arguments,
                                                                bool followed, int32_t build,
                                                                engine::process::NewBuild::EndWhileWaiting ended,
                                                                std::string* why) {
    // The new build is given this descriptor by name (an interpreted
    // program opens its own file through it); no other child gets it.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        setWhy(why, "can't open " + path + ": " + std::strerror(errno));
        return nullptr;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != size) {
        setWhy(why, path + " is no regular file of the listed " + std::to_string(size) + " bytes");
        return nullptr;
    }
    int64_t read = -1;
    if (digestOf(fd.get(), read) != digest || read != size) {
        setWhy(why, "the SHA-256 of " + path + " is not the listed one");
        return nullptr;
    }
    // Without an execute bit the start is refused, whoever the caller is.
    if ((info.st_mode & 07777) != mode && ::fchmod(fd.get(), mode) != 0) {
        setWhy(why, "can't make " + path + " executable: " + std::strerror(errno));
        return nullptr;
    }
    std::vector<std::string> argv;
    argv.reserve(arguments.size() + 1);
    argv.push_back(path);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The installation's program folder makes the new build, started from
    // the staging folder, the installation this one is.
    return engine::process::NewBuild::start(fd.get(), argv, script::installationFolder(), followed, build,
                                             std::move(ended), why);
}

}  // namespace vek
