/*
 * Prepares a headless Lua world for device scripts by adding a native sleep, the port's name as a
 * global and two Lua helpers that poll through that sleep.
 */
#include "tests/lua/devices/device_world.h"

#include <lua.hpp>

#include <chrono>
#include <thread>

#include "tests/support/lua_script_test.h"

namespace lua_devices_test {
namespace {

// Both helpers give up after 10000 sleeps of 1 ms, so after at least 10 s. Level 2 places the
// error at the caller's line.
constexpr const char* kHelpers = R"(
function wait(result)
    for _ = 1, 10000 do
        if not result:busy() then return result end
        sleep_ms(1)
    end
    error("still busy", 2)
end
function wait_until(condition)
    for _ = 1, 10000 do
        if condition() then return end
        sleep_ms(1)
    end
    error("condition never met", 2)
end
)";

// Blocks the whole thread instead of yielding the coroutine.
int sleepMs(lua_State* L) {
    std::this_thread::sleep_for(std::chrono::milliseconds(luaL_checkinteger(L, 1)));
    return 0;
}

}  // namespace

std::shared_ptr<luaUnit::LuaContext> makeDeviceWorld(const std::string& scripts, const std::string& port,
                                                     unsigned mask) {
    auto world = luaUnit::testing::makeHeadlessWorld(scripts, mask);
    lua_register(world->state(), "sleep_ms", &sleepMs);
    lua_pushstring(world->state(), port.c_str());
    lua_setglobal(world->state(), "PORT");
    world->runString(kHelpers);
    lua_settop(world->state(), 0);
    return world;
}

}  // namespace lua_devices_test
