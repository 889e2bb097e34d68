// The store seen from worlds of both kinds, each used on its own thread:
// named maps and the containers put into them are the same for all, and no
// error leaves the store lock taken.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "data/share/share_store_lock.h"
#include "lua/world/lua_class_registry.h"
#include "lua/world/lua_context.h"
#include "tests/support/holding_thread.h"
#include "tests/support/test_world_bindings.h"

namespace {

using luaUnit::testing::createWorld;

// Runs the chunk in a new world of `mask` made on a thread of its own:
// "" when it ran, else its error.
std::string runOnOwnThread(unsigned mask, const std::string& chunk) {
    std::string failure;
    std::thread thread([&] {
        try {
            createWorld(true, mask)->runString(chunk);
        } catch (const std::exception& error) {
            failure = error.what();
        }
    });
    thread.join();
    return failure;
}

bool storeLockIsFree() {
    std::atomic<bool> free{false};
    std::thread other([&] {
        if (vek::shareStoreLock().try_lock()) {
            free = true;
            vek::shareStoreLock().unlock();
        }
    });
    other.join();
    return free;
}

TEST(ShareWorlds, AMainWorldAndAThreadWorldReachTheSameMapsAndContainers) {
    auto main = createWorld(true, luaUnit::kMainWorldMask);
    main->runString(R"(
        local m = oxy.share.get("worlds.meeting")
        m.fromMain = "hello"
        m.list = oxy.share.Vector()
        m.list:push_back(1)
    )");
    EXPECT_EQ(runOnOwnThread(luaUnit::kThreadWorldMask, R"(
        local m = oxy.share.get("worlds.meeting")
        assert(m.fromMain == "hello", tostring(m.fromMain))
        m.list:push_back(2)
        m.back = oxy.share.Queue()
        m.back:push_back("from the thread")
    )"),
              "");
    main->runString(R"(
        local m = oxy.share.get("worlds.meeting")
        assert(#m.list == 2 and m.list:get(2) == 2)
        assert(m.back:pop_front() == "from the thread")
    )");
}

TEST(ShareWorlds, ManyThreadWorldsCountUnderTheLockWithoutLosingAStep) {
    constexpr int kWorlds = 4;
    std::vector<std::thread> threads;
    std::vector<std::string> failures(kWorlds);
    for (int i = 0; i < kWorlds; ++i) {
        threads.emplace_back([&, i] {
            try {
                createWorld(true, luaUnit::kThreadWorldMask)->runString(R"(
                    local m = oxy.share.get("worlds.count")
                    for _ = 1, 500 do
                        oxy.share.lock(function() m.n = (m.n or 0) + 1 end)
                        m.last = "written"
                    end
                )");
            } catch (const std::exception& error) {
                failures[i] = error.what();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const std::string& failure : failures)
        EXPECT_EQ(failure, "");
    auto main = createWorld(true, luaUnit::kMainWorldMask);
    main->runString("assert(oxy.share.get('worlds.count').n == 2000)");
}

// Every failing operation, inside oxy.share.lock or not, raised by the
// conversion or by Lua itself, leaves the lock free for another thread.
TEST(ShareWorlds, EveryFailureLeavesTheStoreLockFree) {
    auto world = createWorld(true, luaUnit::kMainWorldMask);
    const char* failing[] = {
        "oxy.share.get('free').t = {1, [true] = 2}",
        "oxy.share.get('free')[true] = 1",
        "oxy.share.Vector():push_back(print)",
        "oxy.share.lock(function() oxy.share.get('free').t = {[true] = 1} end)",
        "oxy.share.lock(function() error('plain') end)",
        "oxy.share.lock(function() error({}) end)",
        "oxy.share.lock(function() return {} end)",
        "oxy.share.lock(function() local x = nil; return x.field end)",
        "oxy.share.lock(function() oxy.share.lock(function() error('nested') end) end)",
    };
    for (const char* chunk : failing) {
        EXPECT_THROW(world->runString(chunk), std::exception) << chunk;
        EXPECT_TRUE(storeLockIsFree()) << chunk;
    }
    world->runString("assert(oxy.share.get('free').t == nil)");
}

// A script thread that loops under oxy.share.lock holds the store: the
// main world's next access to any map, this one or another, is refused with
// a Lua error after its bound (which a script sets) instead of waiting with
// the frame; once the thread lets go, the same accesses work again.
TEST(ShareWorlds, TheMainWorldIsRefusedAStoreAThreadHoldsAfterItsBound) {
    auto main = createWorld(true, luaUnit::kMainWorldMask);
    main->runString("oxy.share.get('held.map').n = 1");
    luaUnit::testing::HoldingThread holder(
        "oxy.share.lock(function() local m = oxy.share.get('held.map') m.n = 2 holding() "
        "while not released() do end end)");
    holder.waitUntilHolding();
    const std::string held = "another thread has held the shared store for more than ";
    luaUnit::testing::expectEachRefused(
        *main, {{"the held map, at the main world's own bound", "return oxy.share.get('held.map').n", held + "2000 ms"},
                {"another map", "oxy.share.setLockWait(100) oxy.share.get('held.other').x = 1", held + "100 ms"},
                {"a new container", "local v = oxy.share.Vector() v:push_back(1)", held + "100 ms"},
                {"a bound the script set", "oxy.share.setLockWait(5) return #oxy.share.get('held.map')", held + "5 ms"},
                {"oxy.share.lock itself", "oxy.share.lock(function() end)", held + "5 ms"}});
    EXPECT_EQ(holder.failure(), "");
    main->runString("oxy.share.setLockWait(nil) assert(oxy.share.get('held.map').n == 2) "
                    "oxy.share.setLockWait(100)");
    // The longest bound a script can give waits as long as it takes, as nil
    // does, instead of adding up past what the clock holds.
    main->runString("oxy.share.setLockWait(math.maxinteger) assert(oxy.share.get('held.map').n == 2) "
                    "oxy.share.setLockWait(100)");
}

}  // namespace
