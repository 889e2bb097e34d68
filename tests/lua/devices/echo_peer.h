#pragma once
// A serial peer on a pseudo-terminal that sends back every byte it gets.
#include <atomic>
#include <thread>

#include "tests/devices/pty_pair.h"

namespace lua_devices_test {

class EchoPeer {
public:
    EchoPeer();
    ~EchoPeer();
    const std::string& path() const { return _pty.slavePath(); }

private:
    devices::testing::PtyPair _pty;
    std::atomic<bool> _running{true};
    std::thread _thread;
};

}  // namespace lua_devices_test
