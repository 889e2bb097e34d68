#pragma once
// A headless world for the device scripts: PORT names the peer's device,
// wait(result) polls a result until it is done (failing after 10 s), and
// sleep_ms(n) sleeps.
#include <memory>
#include <string>

#include "lua/world/lua_context.h"

namespace lua_devices_test {

std::shared_ptr<luaUnit::LuaContext> makeDeviceWorld(const std::string& scripts, const std::string& port,
                                                     unsigned mask);

}  // namespace lua_devices_test
