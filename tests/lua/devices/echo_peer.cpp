/*
 * Echoes bytes on its own thread; the destructor clears the flag first, since the join waits for
 * the loop's end.
 */
#include "tests/lua/devices/echo_peer.h"

namespace lua_devices_test {

EchoPeer::EchoPeer()
    : _thread([this] {
          while (_running) {
              const std::vector<uint8_t> got = _pty.receive(1, 5);
              if (!got.empty())
                  _pty.send(got);
          }
      }) {}

EchoPeer::~EchoPeer() {
    _running = false;
    _thread.join();
}

}  // namespace lua_devices_test
