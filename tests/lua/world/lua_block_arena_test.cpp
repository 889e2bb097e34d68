// The block arena of script-world states: steady garbage is served from the
// state's own chunks, blocks keep their contents across every resize, a
// starved arena is an ordinary Lua memory error, every chunk goes back at
// close, and the state has the standard library's warning handling.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "lua/world/lua_block_arena.h"

namespace {

using luaUnit::LuaArenaChunkSource;
using luaUnit::newPooledLuaState;

// A chunk source that counts and, below a limit, refuses.
struct Chunks {
    static inline int obtained = 0;
    static inline int givenBack = 0;
    static inline int limit = 1 << 30;

    static void* obtain(size_t bytes) {
        if (obtained >= limit)
            return nullptr;
        ++obtained;
        return std::malloc(bytes);
    }
    static void giveBack(void* chunk, size_t) {
        ++givenBack;
        std::free(chunk);
    }
    static void reset(int refuseAfter = 1 << 30) {
        obtained = 0;
        givenBack = 0;
        limit = refuseAfter;
    }
};

const LuaArenaChunkSource kCounted{&Chunks::obtain, &Chunks::giveBack};

class LuaBlockArenaTest : public testing::Test {
protected:
    void SetUp() override { Chunks::reset(); }
    void TearDown() override {
        if (L)
            lua_close(L);
    }

    void open(int refuseAfter = 1 << 30) {
        Chunks::reset(refuseAfter);
        L = newPooledLuaState(kCounted);
        ASSERT_NE(L, nullptr);
        luaL_openlibs(L);
    }

    // Runs the chunk; the status, with the error text in `error`.
    int run(const char* chunk, std::string* error = nullptr) {
        int status = luaL_loadstring(L, chunk);
        if (status == LUA_OK)
            status = lua_pcall(L, 0, 0, 0);
        if (status != LUA_OK && error)
            *error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_settop(L, 0);
        return status;
    }

    lua_State* L = nullptr;
};

// A frame's worth of small garbage: tables, closures, strings, a coroutine.
constexpr const char* kFrame = R"(
    for i = 1, 2000 do
        local t = {i, tostring(i), {x = i, y = -i}}
        local f = function() return t[1] end
        local s = 'item ' .. i .. ':' .. f()
        if i % 100 == 0 then coroutine.wrap(function() coroutine.yield(s) end)() end
    end
    collectgarbage()
)";

TEST_F(LuaBlockArenaTest, SteadyGarbageIsServedFromTheStatesOwnChunks) {
    open();
    ASSERT_EQ(run(kFrame), LUA_OK);
    ASSERT_EQ(run(kFrame), LUA_OK);
    const int warm = Chunks::obtained;
    EXPECT_GT(warm, 0);
    for (int frame = 0; frame < 20; ++frame)
        ASSERT_EQ(run(kFrame), LUA_OK);
    EXPECT_EQ(Chunks::obtained, warm);
}

TEST_F(LuaBlockArenaTest, ClosingTheStateGivesEveryChunkBack) {
    open();
    ASSERT_EQ(run(kFrame), LUA_OK);
    lua_close(L);
    L = nullptr;
    EXPECT_GT(Chunks::obtained, 0);
    EXPECT_EQ(Chunks::givenBack, Chunks::obtained);
}

// Arrays, hash parts and strings grown from pooled sizes past the largest
// pooled one and shrunk back keep every value on the way.
TEST_F(LuaBlockArenaTest, BlocksKeepTheirContentsAcrossEveryResize) {
    open();
    std::string error;
    ASSERT_EQ(run(R"(
        local t, h = {}, {}
        for i = 1, 3000 do
            t[i] = i * 3
            h['k' .. i] = i
            if i % 7 == 0 then
                local sum = 0
                for j = 1, i do sum = sum + t[j] + h['k' .. j] end
                assert(sum == 4 * i * (i + 1) // 2, 'lost at ' .. i)
            end
        end
        for i = 3000, 2, -1 do t[i] = nil; h['k' .. i] = nil end
        collectgarbage()
        assert(#t == 1 and t[1] == 3 and h.k1 == 1 and next(h, 'k1') == nil)
        local parts = {}
        for i = 1, 200 do parts[i] = string.rep(string.char(64 + i % 26), i * 7) end
        local whole = table.concat(parts)
        assert(#whole == 7 * 200 * 201 // 2 and whole:sub(-7) == string.rep(string.char(64 + 200 % 26), 7))
    )", &error), LUA_OK) << error;
}

TEST_F(LuaBlockArenaTest, AStarvedArenaIsALuaMemoryErrorAndTheStateGoesOn) {
    open(2);
    std::string error;
    EXPECT_EQ(run("local t = {} for i = 1, 100000 do t[i] = {i} end", &error), LUA_ERRMEM);
    EXPECT_EQ(error, "not enough memory");
    EXPECT_EQ(run("collectgarbage() local x = {1, 2, 3} assert(x[3] == 3)", &error), LUA_OK) << error;
    lua_close(L);
    L = nullptr;
    EXPECT_EQ(Chunks::givenBack, Chunks::obtained);
}

TEST_F(LuaBlockArenaTest, WarningsAreOffUntilAScriptTurnsThemOn) {
    open();
    testing::internal::CaptureStderr();
    ASSERT_EQ(run("warn('hidden') warn('@on') warn('shown ', 'in parts') warn('@off') warn('hidden again')"), LUA_OK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Lua warning: shown in parts\n");
}

}  // namespace
