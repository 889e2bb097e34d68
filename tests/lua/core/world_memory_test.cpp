// oxy.memory from one world to the next, and the main world's entry call.
#include <gtest/gtest.h>

#include <string>

#include "lua/core/main_entry.h"
#include "lua/core/world_memory.h"
#include "lua/kit/lua_exception.h"
#include "tests/support/lua_script_test.h"
#include "tests/support/source_dir.h"

namespace {

std::string scriptFolder() { return (test_support::sourceDir() / "tests/lua/core/core_lua_scripts").string(); }

// A world whose oxy.memory is filled from kept, the string keepWorldMemory returned for an earlier
// world; "" stands for no earlier world.
std::shared_ptr<luaUnit::LuaContext> world(const std::string& kept) {
    auto made = luaUnit::testing::makeHeadlessWorld(scriptFolder());
    lua::core::installWorldMemory(made->state(), kept);
    return made;
}

TEST(WorldMemory, WhatTheEncodingHoldsReachesTheNextWorldAndTheRestIsLeftOutAlone) {
    auto first = world("");
    // The entry bad mixes a number with a function. It is dropped as a whole, not trimmed to { 1
    // }, while its neighbours survive.
    first->runString("assert(next(oxy.memory) == nil, 'a first world starts empty')\n"
                     "oxy.memory.credits = 250\n"
                     "oxy.memory.nested = { name = 'x', list = { 1, 2 } }\n"
                     "oxy.memory.bad = { 1, function() end }\n");
    // Taken after the chunk, which may leave values of its own, so that the check below measures
    // keepWorldMemory alone.
    const int top = lua_gettop(first->state());
    const std::string kept = lua::core::keepWorldMemory(first->state());
    EXPECT_EQ(lua_gettop(first->state()), top);
    // An empty string would make the second world start like a first one, so the test stops here.
    ASSERT_FALSE(kept.empty());

    auto second = world(kept);
    second->runString("local m = oxy.memory\n"
                      "assert(m.credits == 250 and m.nested.name == 'x' and m.nested.list[2] == 2)\n"
                      "assert(m.bad == nil, 'the entry the encoding cannot hold')\n");
}

TEST(MainEntry, TheReturnedFunctionIsCalledWithTheNameAndItsErrorCarriesTheTraceback) {
    auto made = luaUnit::testing::makeHeadlessWorld(scriptFolder());
    // Replaces the loader the world was made with, so it must come before callMainEntry.
    made->moduleLoader = luaUnit::testing::folderLoader((test_support::sourceDir() / "tests/lua/core/main_entry_scripts").string());
    // Its "/system/main.lua" records the name, or fails for "fail".
    const int top = lua_gettop(made->state());
    lua::core::callMainEntry(*made, "game");
    EXPECT_EQ(lua_gettop(made->state()), top);
    made->runString("assert(MAIN_CALLED_WITH == 'game')");
    // Drops whatever the chunk left, so that the last check can compare with the same top.
    lua_settop(made->state(), top);
    try {
        lua::core::callMainEntry(*made, "fail");
        FAIL() << "the entry's error must be thrown";
    } catch (const LuaIntf::LuaException& e) {
        EXPECT_NE(std::string(e.what()).find("entry failed on purpose"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("traceback"), std::string::npos) << e.what();
    }
    // The stack must be level after a throwing entry too, not just after one that returned.
    EXPECT_EQ(lua_gettop(made->state()), top);
}

}  // namespace
