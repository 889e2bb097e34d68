#include "script/instance_name.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/murmur_hash.h"
#include "engine/fs/lock_holder.h"

namespace script {

InstanceName::Take InstanceName::take(const std::string& name, std::string& error) {
    if (_fd >= 0)
        return Take::Taken;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The first byte of sun_path stays 0: the abstract namespace.
    if (name.empty() || name.size() >= sizeof address.sun_path) {
        error = "instance name of " + std::to_string(name.size()) + " bytes";
        return Take::Failed;
    }
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    // Close-on-exec: a process started by the terminal must not keep the
    // name after the terminal has ended.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        error = std::string("can't make the instance socket: ") + std::strerror(errno);
        return Take::Failed;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        const int bindError = errno;
        ::close(fd);
        if (bindError == EADDRINUSE)
            return Take::HeldElsewhere;
        error = "can't bind the instance name " + name + ": " + std::strerror(bindError);
        return Take::Failed;
    }
    _fd = fd;
    return Take::Taken;
}

void InstanceName::release() {
    if (_fd >= 0)
        ::close(_fd);
    _fd = -1;
}

namespace {

// The inode of the socket bound to the abstract name, from the system's
// list ("Num RefCount Protocol Flags Type St Inode Path", the path "@name").
std::string socketInode(const std::string& name) {
    std::ifstream sockets("/proc/net/unix");
    std::string line;
    std::getline(sockets, line);  // the heading
    while (std::getline(sockets, line)) {
        std::istringstream fields(line);
        std::string number, references, protocol, flags, type, state, inode, path;
        fields >> number >> references >> protocol >> flags >> type >> state >> inode >> path;
        if (path.size() == name.size() + 1 && path[0] == '@' && path.compare(1, std::string::npos, name) == 0)
            return inode;
    }
    return {};
}

}  // namespace

long instanceNameHolder(const std::string& name) {
    const std::string inode = socketInode(name);
    if (inode.empty())
        return 0;
    const std::string target = "socket:[" + inode + "]";
    return engine::file::processWithDescriptor([&](const std::string& descriptor) {
        char link[64];
        const ssize_t length = ::readlink(descriptor.c_str(), link, sizeof link - 1);
        return length > 0 && target.compare(0, std::string::npos, link, static_cast<size_t>(length)) == 0;
    });
}

std::string instanceName(std::string_view identity, std::string_view dataFolder) {
    std::string text(identity);
    // A byte no path holds keeps "a" + "b/" apart from "ab" + "/".
    text.push_back('\0');
    text.append(dataFolder);
    const int length = text.size() > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(text.size());
    const uint64_t hash = base::MurmurHash64B(text.data(), length, 0);
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return std::string("quva-instance-") + hex;
}

}  // namespace script
