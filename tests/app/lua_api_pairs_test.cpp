// pairs over every module, class and table of constants of the worlds the
// host makes lists what a read of it finds, with the values the reads give:
// the kit's modules and classes, and the tables made without the kit
// (crypto and its RSA_ constants, oxy.Run, qm_game's classes), in the main
// world and in a script thread's world (tests/app/lua_api/pairs_lists_names.lua).
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "lua_api_names.h"
#include "lua_api_worlds.h"
#include "tests/support/source_dir.h"

namespace {

// The faults the check finds in `world`; one text "the walk fails: …" when
// a chunk cannot run.
std::vector<std::string> pairsFaults(lua_State* L) {
    const std::string folder = (test_support::sourceDir() / "tests" / "app" / "lua_api").string();
    const int top = lua_gettop(L);
    std::vector<std::string> faults;
    bool ran = luaL_loadfile(L, (folder + "/walk_names.lua").c_str()) == LUA_OK;
    if (ran) {
        lua_pushcfunction(L, &lua_api_check::addressOfCFunction);
        ran = lua_pcall(L, 1, 1, 0) == LUA_OK;
    }
    if (ran) {
        ran = luaL_loadfile(L, (folder + "/pairs_lists_names.lua").c_str()) == LUA_OK;
        if (ran) {
            lua_insert(L, -2);
            ran = lua_pcall(L, 1, 1, 0) == LUA_OK;
        }
    }
    if (!ran) {
        faults.push_back(std::string("the walk fails: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?"));
    } else {
        for (lua_Integer i = 1; i <= luaL_len(L, -1); ++i) {
            lua_geti(L, -1, i);
            faults.push_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
    return faults;
}

std::string faultLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

class LuaApiPairs : public testing::Test, protected lua_api_check::HostWorlds {};

TEST_F(LuaApiPairs, EveryModuleOfTheMainWorldListsItsNamesWithTheirValues) {
    luaUnit::LuaContext world(true);
    world.init(luaUnit::kMainWorldMask, registry);
    lua_pushboolean(world.state(), false);
    lua_setglobal(world.state(), "REAL_MODE");
    lua::core::installWorldMemory(world.state(), "");
    const std::vector<std::string> faults = pairsFaults(world.state());
    EXPECT_TRUE(faults.empty()) << faultLines(faults);
    // What a script met: crypto's constants are listed with its functions.
    ASSERT_EQ(luaL_dostring(world.state(), R"(
        local names = {}
        for name, value in pairs(crypto) do names[name] = value end
        assert(names.RSA_NO_PADDING == crypto.RSA_NO_PADDING and names.to_hex == crypto.to_hex)
    )"), LUA_OK) << lua_tostring(world.state(), -1);
}

TEST_F(LuaApiPairs, EveryModuleOfAScriptThreadsWorldListsItsNamesWithTheirValues) {
    std::vector<std::string> faults;
    std::thread thread([&] {
        luaUnit::LuaContext world(true);
        world.init(luaUnit::kThreadWorldMask, registry);
        lua_pushboolean(world.state(), false);
        lua_setglobal(world.state(), "REAL_MODE");
        faults = pairsFaults(world.state());
    });
    thread.join();
    EXPECT_TRUE(faults.empty()) << faultLines(faults);
}

}  // namespace
