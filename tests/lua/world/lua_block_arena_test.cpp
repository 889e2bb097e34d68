// The block arena of script-world states: steady garbage is served from the
// state's own chunks, blocks of every size keep their bytes apart, blocks
// made after a collection come in address order, a page emptied serves
// another size, blocks keep their contents across every resize, a starved
// arena is an ordinary Lua memory error, every chunk goes back at close,
// states on separate threads allocate side by side, and the state has the
// standard library's warning handling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "lua/world/lua_block_arena.h"

namespace {

using luaUnit::LuaArenaChunkSource;
using luaUnit::newPooledLuaState;

// A chunk source that counts and, past a limit, refuses.
struct Chunks {
    static inline int obtained = 0;
    static inline int givenBack = 0;
    static inline int limit = 1 << 30;

    static void* obtain(size_t bytes) {
        if (obtained >= limit)
            return nullptr;
        ++obtained;
        return std::aligned_alloc(bytes, bytes);
    }
    static void giveBack(void* chunk, size_t) {
        ++givenBack;
        std::free(chunk);
    }
    static void reset() {
        obtained = 0;
        givenBack = 0;
        limit = 1 << 30;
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

    void open() {
        L = newPooledLuaState(kCounted);
        ASSERT_NE(L, nullptr);
        luaL_openlibs(L);
    }

    // The state's allocator, called as Lua calls it.
    void* allocate(size_t bytes) {
        void* ud = nullptr;
        lua_Alloc alloc = lua_getallocf(L, &ud);
        return alloc(ud, nullptr, 0, bytes);
    }
    void release(void* block, size_t bytes) {
        void* ud = nullptr;
        lua_Alloc alloc = lua_getallocf(L, &ud);
        alloc(ud, block, bytes, 0);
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
    open();
    Chunks::limit = Chunks::obtained + 2;
    std::string error;
    EXPECT_EQ(run("local t = {} for i = 1, 100000 do t[i] = {i} end", &error), LUA_ERRMEM);
    EXPECT_EQ(error, "not enough memory");
    EXPECT_EQ(run("collectgarbage() local x = {1, 2, 3} assert(x[3] == 3)", &error), LUA_OK) << error;
    lua_close(L);
    L = nullptr;
    EXPECT_EQ(Chunks::givenBack, Chunks::obtained);
}

// A page is found from a block's address, so a chunk not aligned to its size
// is refused as memory run out, and given back.
TEST_F(LuaBlockArenaTest, AMisalignedChunkIsMemoryRunOut) {
    static constexpr size_t kOffset = 64;
    const LuaArenaChunkSource misaligned{
        [](size_t bytes) -> void* {
            ++Chunks::obtained;
            return static_cast<char*>(std::aligned_alloc(bytes, 2 * bytes)) + kOffset;
        },
        [](void* chunk, size_t) {
            ++Chunks::givenBack;
            std::free(static_cast<char*>(chunk) - kOffset);
        }};
    EXPECT_EQ(newPooledLuaState(misaligned), nullptr);
    EXPECT_GT(Chunks::obtained, 0);
    EXPECT_EQ(Chunks::givenBack, Chunks::obtained);
}

// Every pooled size and some of the heap's, across several pages each: each
// block is aligned for any Lua value and keeps its own bytes.
TEST_F(LuaBlockArenaTest, BlocksOfEverySizeKeepTheirBytesApart) {
    open();
    struct Made {
        unsigned char* block;
        size_t bytes;
        unsigned char fill;
    };
    std::vector<Made> made;
    const size_t sizes[] = {1, 8, 15, 16, 17, 24, 40, 56, 64, 100, 255, 512, 1000, 1024, 1025, 4096};
    for (size_t bytes : sizes) {
        for (int i = 0; i < 40 + int(2 * luaUnit::kLuaArenaPageBytes / bytes); ++i) {
            auto* block = static_cast<unsigned char*>(allocate(bytes));
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << bytes;
            const auto fill = static_cast<unsigned char>(made.size() * 7 + 1);
            std::memset(block, fill, bytes);
            made.push_back({block, bytes, fill});
        }
    }
    for (const Made& m : made) {
        const bool kept = std::all_of(m.block, m.block + m.bytes, [&](unsigned char b) { return b == m.fill; });
        EXPECT_TRUE(kept) << "a block of " << m.bytes << " bytes was overwritten";
        release(m.block, m.bytes);
    }
}

// Blocks freed in any order (as a collector's sweep frees them) are handed
// out again lowest address first within each page, and no new chunk is
// taken.
TEST_F(LuaBlockArenaTest, BlocksMadeAfterACollectionComeInAddressOrder) {
    open();
    constexpr size_t kBytes = 64;
    constexpr size_t kCount = 3 * luaUnit::kLuaArenaPageBytes / kBytes;
    std::vector<void*> blocks;
    for (size_t i = 0; i < kCount; ++i)
        blocks.push_back(allocate(kBytes));
    std::vector<void*> freed = blocks;
    std::shuffle(freed.begin(), freed.end(), std::mt19937(86));
    for (void* block : freed)
        release(block, kBytes);
    const int chunks = Chunks::obtained;

    std::vector<uintptr_t> again;
    for (size_t i = 0; i < kCount; ++i)
        again.push_back(reinterpret_cast<uintptr_t>(allocate(kBytes)));
    EXPECT_EQ(Chunks::obtained, chunks);
    size_t descents = 0;
    for (size_t i = 1; i < again.size(); ++i)
        descents += again[i] < again[i - 1];
    // One at each change of page (the state's own blocks of this size hold
    // places in them too); a free list would give about every second one.
    EXPECT_LE(descents, kCount / 50) << "blocks came in the order they were freed";
    for (uintptr_t block : again)
        release(reinterpret_cast<void*>(block), kBytes);
}

// Pages whose blocks are all free again serve any size: a script's phases
// of one size and then another share the same chunks.
TEST_F(LuaBlockArenaTest, AnEmptiedPageServesAnotherSize) {
    open();
    constexpr size_t kBytes = 4 * luaUnit::kLuaArenaChunkBytes;
    std::vector<void*> small;
    for (size_t i = 0; i < kBytes / 32; ++i)
        small.push_back(allocate(32));
    for (void* block : small)
        release(block, 32);
    const int chunks = Chunks::obtained;
    std::vector<void*> larger;
    for (size_t i = 0; i < kBytes / 2 / 96; ++i)
        larger.push_back(allocate(96));
    EXPECT_EQ(Chunks::obtained, chunks);
    for (void* block : larger)
        release(block, 96);
}

// Each state's arena is its own: states on separate threads make and drop
// garbage at the same time and every one keeps its values.
TEST(LuaBlockArenaThreads, StatesOnSeparateThreadsAllocateSideBySide) {
    constexpr int kThreads = 4;
    std::vector<int> status(kThreads, -1);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &status] {
            lua_State* L = newPooledLuaState();
            if (!L)
                return;
            luaL_openlibs(L);
            lua_pushinteger(L, t);
            lua_setglobal(L, "seed");
            status[t] = luaL_dostring(L, R"(
                local kept = {}
                for frame = 1, 30 do
                    for i = 1, 500 do
                        local t = {seed, i, name = 'n' .. (seed * 1000 + i)}
                        if i % 50 == 0 then kept[#kept + 1] = t end
                    end
                    collectgarbage('step', 0)
                end
                for n, t in ipairs(kept) do
                    assert(t[1] == seed and t.name == 'n' .. (seed * 1000 + t[2]), 'lost at ' .. n)
                end
            )");
            lua_close(L);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(status[t], LUA_OK) << "thread " << t;
}

TEST_F(LuaBlockArenaTest, WarningsAreOffUntilAScriptTurnsThemOn) {
    open();
    testing::internal::CaptureStderr();
    ASSERT_EQ(run("warn('hidden') warn('@on') warn('shown ', 'in parts') warn('@off') warn('hidden again')"), LUA_OK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Lua warning: shown in parts\n");
}

}  // namespace
