#pragma once
// Small helpers of the C++ event tests: a headless world and Lua chunks run
// in it with their results read back.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "tests/support/lua_script_test.h"

namespace events_test {

inline std::shared_ptr<luaUnit::LuaContext> makeWorld(unsigned mask = luaUnit::kMainWorldMask) {
    return luaUnit::testing::makeHeadlessWorld("/nonexistent", mask);
}

// Runs `chunk` and returns its result converted with tostring; a Lua error
// comes back as "error: <message>".
inline std::string eval(luaUnit::LuaContext& world, const std::string& chunk) {
    lua_State* L = world.state();
    const int top = lua_gettop(L);
    std::string result;
    if (luaL_loadstring(L, chunk.c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
        result = std::string("error: ") + luaL_tolstring(L, -1, nullptr);
    } else {
        result = luaL_tolstring(L, -1, nullptr);
    }
    lua_settop(L, top);
    return result;
}

}  // namespace events_test
