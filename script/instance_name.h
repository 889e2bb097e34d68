#pragma once
// The half of the single-instance lock that nothing done to the data folder
// can release: a name in the abstract unix socket namespace, bound by a
// socket of this process. The kernel frees the name when the socket closes,
// so the lock ends with the process however it ends (a crash, SIGKILL); and
// since the name is no file, removing, replacing or remounting the data
// folder while the terminal runs leaves it held, and a second terminal of
// the installation is refused as long as the first lives.
#include <string>
#include <string_view>

namespace script {

class InstanceName {
public:
    enum class Take { Taken, HeldElsewhere, Failed };

    InstanceName() = default;
    ~InstanceName() { release(); }
    InstanceName(const InstanceName&) = delete;
    InstanceName& operator=(const InstanceName&) = delete;

    // Binds the name (without its leading zero byte; at most 107 bytes).
    // Failed sets `error` to the reason ("can't bind the instance name ...:
    // Too many open files").
    Take take(const std::string& name, std::string& error);
    void release();
    bool held() const { return _fd >= 0; }

private:
    int _fd = -1;
};

// The process that holds the name (bound by a socket of one of the
// user's processes), found through the system's lists of sockets and of
// each process's descriptors; 0 when it cannot be found (it has just ended,
// or is another user's).
long instanceNameHolder(const std::string& name);

// The name of an installation (its identity text) with its data folder:
// "quva-instance-" and 16 hexadecimal digits of a hash of both, the same
// for every build of the installation, so that an older and a newer build
// of one installation keep each other out as well.
std::string instanceName(std::string_view identity, std::string_view dataFolder);

}  // namespace script
