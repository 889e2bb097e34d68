// Images outlive and cross script worlds: a thread world gets
// oxy.flat_memory too, a new world declaring the same tree reads what the
// old one left, and worlds on their own threads keep a counter exact under
// LOCK.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "lua/world/lua_class_registry.h"
#include "tests/support/holding_thread.h"
#include "tests/support/lua_script_test.h"

namespace {

// The same declarations in every world, then `rest`.
std::string onCounterTree(const std::string& image, const std::string& rest) {
    return "storage = oxy.flat_memory.Storage('" + image + "')\n"
           "tree = storage:create_Map()\n"
           "tree.count = storage:create('uint32')\n"
           "tree.name = storage:create_String(8)\n" +
           rest;
}

std::shared_ptr<luaUnit::LuaContext> world(unsigned mask) { return luaUnit::testing::makeHeadlessWorld("/", mask); }

// "" when the chunk ran, else its error.
std::string run(luaUnit::LuaContext& context, const std::string& chunk) {
    try {
        context.runString(chunk);
        return {};
    } catch (const std::exception& error) {
        return error.what();
    }
}

TEST(FlatWorlds, ThreadWorldSeesTheMainWorldsBytes) {
    auto main = world(luaUnit::kMainWorldMask);
    auto thread = world(luaUnit::kThreadWorldMask);
    EXPECT_EQ(run(*main, onCounterTree("worlds_masks", "tree.count = 41 tree.name = 'main'")), "");
    EXPECT_EQ(run(*thread, onCounterTree("worlds_masks", "assert(tree.count == 41 and tree.name == 'main') tree.count = 42")),
              "");
    EXPECT_EQ(run(*main, "assert(tree.count == 42)"), "");
}

TEST(FlatWorlds, AnElementOutsideAnArrayIsRefusedInBothWorlds) {
    for (unsigned mask : {luaUnit::kMainWorldMask, luaUnit::kThreadWorldMask}) {
        auto own = world(mask);
        EXPECT_EQ(run(*own, "local a = oxy.flat_memory.Storage('worlds_range'):create_Array(2, 'uint8')\n"
                            "for _, n in ipairs({0, 3, 4294967297}) do\n"
                            "    expect_error(function() a[n] = 9 end, 'flat array: element ' .. n ..\n"
                            "                 ' is outside its elements 1 ... 2')\n"
                            "end\n"
                            "assert(a[1] == 0)"),
                  "")
            << mask;
    }
}

TEST(FlatWorlds, ANewWorldDeclaringTheSameTreeReadsWhatTheOldOneLeft) {
    {
        auto first = world(luaUnit::kMainWorldMask);
        EXPECT_EQ(run(*first, onCounterTree("worlds_restart", "tree.count = 7 tree.name = 'before'")), "");
    }
    auto second = world(luaUnit::kMainWorldMask);
    EXPECT_EQ(run(*second, onCounterTree("worlds_restart", "assert(tree.count == 7 and tree.name == 'before')")), "");
}

TEST(FlatWorlds, WorldsOnTheirOwnThreadsCountExactlyUnderLock) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 500;
    std::vector<std::thread> threads;
    std::vector<std::string> failures(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            auto own = world(luaUnit::kThreadWorldMask);
            failures[t] = run(*own, onCounterTree("worlds_threads", "for i = 1, " + std::to_string(kRounds) +
                                                                       " do storage:LOCK(function() tree.count = "
                                                                       "tree.count + 1 end) end"));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const std::string& failure : failures)
        EXPECT_EQ(failure, "");
    auto reader = world(luaUnit::kMainWorldMask);
    EXPECT_EQ(run(*reader, onCounterTree("worlds_threads", "assert(tree.count == " +
                                                               std::to_string(kThreads * kRounds) + ")")),
              "");
}

// A script thread that loops inside Storage:LOCK holds the image: the main
// world's next access to it is refused with a Lua error after its bound
// (which a script sets) instead of waiting with the frame; once the thread
// lets go, the same accesses work again.
TEST(FlatWorlds, TheMainWorldIsRefusedAnImageAThreadHoldsAfterItsBound) {
    auto main = world(luaUnit::kMainWorldMask);
    ASSERT_EQ(run(*main, onCounterTree("worlds_held", "tree.count = 1")), "");
    luaUnit::testing::HoldingThread holder(
        onCounterTree("worlds_held", "storage:LOCK(function() tree.count = 2 holding() while not released() do end end)"));
    holder.waitUntilHolding();
    const std::string held = "another thread has held the image 'worlds_held' for more than ";
    luaUnit::testing::expectEachRefused(
        *main, {{"a value, at the main world's own bound", "return tree.count", held + "2000 ms"},
                {"LOCK", "oxy.flat_memory.setLockWait(100) storage:LOCK(function() end)", held + "100 ms"},
                {"a new value", "storage:create('uint8')", held + "100 ms"},
                {"a bound the script set", "oxy.flat_memory.setLockWait(5) tree.name = 'x'", held + "5 ms"}});
    EXPECT_EQ(holder.failure(), "");
    EXPECT_EQ(run(*main, "oxy.flat_memory.setLockWait(false) assert(tree.count == 2) "
                         "oxy.flat_memory.setLockWait(100) storage:LOCK(function() tree.count = 3 end)"),
              "");
    // The longest bound a script can give waits as long as it takes, as false
    // does, instead of adding up past what the clock holds.
    EXPECT_EQ(run(*main, "oxy.flat_memory.setLockWait(math.maxinteger) assert(tree.count == 3) "
                         "storage:LOCK(function() tree.count = 4 end) oxy.flat_memory.setLockWait(100)"),
              "");
}

}  // namespace
