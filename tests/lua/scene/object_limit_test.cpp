// The bound on engine objects from a script: asking for more actors than
// the object storage holds raises an error that names the limit, and the
// world goes on: freeing what was made is safe and makes room again, for
// objects of any size. Runs
// in a process of its own, since it fills the process's object storage.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <string>

#include "engine/core/small_block_pool.h"
#include "tests/support/lua_script_test.h"

namespace {

TEST(EngineObjectLimit, ActorsPastTheLimitRaiseItsErrorAndFreeingThemIsSafe) {
    auto world = luaUnit::testing::makeHeadlessWorld(VEK_SCENE_TEST_DIR);
    lua_State* L = world->state();
    lua_pushstring(L, ("engine objects: the limit of " + std::to_string(engine::SmallBlockPool::kMaxChunks) +
                       " storage chunks is reached")
                          .c_str());
    lua_setglobal(L, "LIMIT_ERROR");
    // Loose actors, siblings under one parent and chains: each kind reaches
    // the limit, and each is freed after it.
    const char* chunk = R"(
        local function fill(make)
            local made = 0
            local ok, err = pcall(function()
                for i = 1, 1000000 do
                    make(i)
                    made = made + 1
                end
            end)
            assert(not ok, "a million actors were made")
            assert(tostring(err):find(LIMIT_ERROR, 1, true), tostring(err))
            assert(made > 100000, made)
            return made
        end

        local loose = {}
        local first = fill(function(i) loose[i] = oxy.Actor() end)
        loose = nil
        collectgarbage(); collectgarbage()

        local parent = oxy.Actor()
        local second = fill(function() oxy.Actor():setParent(parent) end)
        assert(second >= first - 1, first .. " then " .. second)
        parent:destroy()
        parent = nil
        collectgarbage(); collectgarbage()

        -- Chains of 16 levels, their tops kept in a table, until the limit.
        local tops, bottom = {}, nil
        fill(function(i)
            local a = oxy.Actor()
            if i % 16 == 1 then
                tops[#tops + 1] = a
            else
                a:setParent(bottom)
            end
            bottom = a
        end)
        tops, bottom = nil, nil
        collectgarbage(); collectgarbage()

        -- The world goes on, with actors larger than those that filled the
        -- storage too.
        local after = oxy.Actor():setName("after")
        oxy.Actor():setParent(after)
        assert(after:getFirstChild() ~= nil and after:getName() == "after")
        local fields = {}
        for i = 1, 1000 do fields[i] = oxy.TextField():setText("after"):setParent(after) end
        assert(fields[1000]:getText() == "after")
    )";
    ASSERT_EQ(luaL_dostring(L, chunk), LUA_OK) << lua_tostring(L, -1);
}

}  // namespace
