// The shared store without Lua: the registry of names, the walks that keep
// their place by key or number while the container changes, and the store
// lock that puts the operations of many threads in one order.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "data/share/share_store_lock.h"
#include "data/share/share_struct_map.h"
#include "data/share/share_struct_registry.h"
#include "data/share/share_struct_sequence.h"

namespace {

using vek::ShareStructItem;
using vek::ShareStructMap;

// Exercises the shared containers directly, first from one thread and then from many. Items are
// variants holding an integer or a shared pointer to another container, and most tests use
// integers made here. Walks over a map resume from a copy of the last key, so they survive changes
// between steps, and sequences are addressed by numbers from 1. The threaded tests cover the
// registry, several operations grouped under the store lock, and single operations called without
// it.
ShareStructItem integer(int64_t value) { return ShareStructItem{value}; }

// The keys a walk yields when `change` runs after each step.
template <class Change>
std::vector<std::string> walkKeys(const ShareStructMap& map, Change change) {
    std::vector<std::string> keys;
    // No last key means the walk starts at the first entry.
    std::optional<std::string> last;
    std::string key;
    ShareStructItem item;
    while (map.entryAfter(last, key, item)) {
        keys.push_back(key);
        // The walk keeps its own copy of the key before the change runs, so erasing that very
        // entry does not lose its place.
        last = key;
        change(key);
    }
    return keys;
}

TEST(ShareRegistry, ThreadsAskingForANewNameAtOnceReceiveOneMap) {
    constexpr int kThreads = 8;
    // Sized before the threads start, so each one writes its own element and the vector never
    // reallocates under them.
    std::vector<std::shared_ptr<ShareStructMap>> seen(kThreads);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            // The threads spin until all have been created, so that their calls to get overlap as
            // closely as possible.
            while (!go) {
            }
            seen[i] = vek::ShareStructRegistry::instance().get("registry.race");
        });
    }
    go = true;
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& map : seen)
        EXPECT_EQ(map, seen[0]);
    EXPECT_EQ(vek::ShareStructRegistry::instance().get("registry.race"), seen[0]);
}

TEST(ShareMapWalks, KeysAreOrderedBytewiseWithAPrefixFirst) {
    ShareStructMap map;
    // "\xff" has to come last: compared as signed characters it would sort before all the others.
    for (const char* key : {"b", "a", "10", "ab", "\xff", "A"})
        map.set(key, integer(1));
    EXPECT_EQ(walkKeys(map, [](const std::string&) {}),
              (std::vector<std::string>{"10", "A", "a", "ab", "b", "\xff"}));
}

// Each change happens after the walk has yielded "b" from a, b, c, d.
struct WalkChange {
    const char* name;
    std::vector<std::string> erase;
    std::vector<std::string> insert;
    std::vector<std::string> expected;
};

// Has no state of its own; it gives the parameterized test its WalkChange.
class ShareMapWalkChanges : public testing::TestWithParam<WalkChange> {};

TEST_P(ShareMapWalkChanges, AWalkGoesOnFromTheKeyAfterTheLastOneYielded) {
    ShareStructMap map;
    for (const char* key : {"a", "b", "c", "d"})
        map.set(key, integer(1));
    const WalkChange& change = GetParam();
    const auto keys = walkKeys(map, [&](const std::string& key) {
        if (key != "b")
            return;
        // Erasing comes before inserting, so ClearAndRefill ends with the map holding just "a" and
        // "z".
        for (const std::string& gone : change.erase)
            map.erase(gone);
        for (const std::string& added : change.insert)
            map.set(added, integer(2));
    });
    EXPECT_EQ(keys, change.expected);
}

// With "b" as the last key, "aa" is inserted behind the walk and never seen, while "bb" lies ahead
// and is. After ClearAndRefill the new "a" is behind as well, so the walk goes straight to "z".
// The case names become part of the test names, so they have to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Changes, ShareMapWalkChanges,
    testing::Values(WalkChange{"EraseTheCurrentKey", {"b"}, {}, {"a", "b", "c", "d"}},
                    WalkChange{"EraseTheNextKey", {"c"}, {}, {"a", "b", "d"}},
                    WalkChange{"EraseEveryKey", {"a", "b", "c", "d"}, {}, {"a", "b"}},
                    WalkChange{"InsertBehindAndAhead", {}, {"aa", "bb"}, {"a", "b", "bb", "c", "d"}},
                    WalkChange{"ClearAndRefill", {"a", "b", "c", "d"}, {"a", "z"}, {"a", "b", "z"}}),
    [](const testing::TestParamInfo<WalkChange>& info) { return std::string(info.param.name); });

TEST(ShareSequences, NumbersOutsideOneToTheSizeFindNothingAndChangeNothing) {
    vek::ShareStructQueue queue;
    queue.pushBack(integer(10));
    queue.pushFront(integer(20));
    // The queue is 20, 10 here, so 3 is the first number past the end. The two limits catch index
    // arithmetic that overflows, such as subtracting 1 from the smallest value.
    for (int64_t number : {int64_t{0}, int64_t{-1}, int64_t{3}, std::numeric_limits<int64_t>::min(),
                           std::numeric_limits<int64_t>::max()}) {
        EXPECT_FALSE(queue.get(number)) << number;
        EXPECT_FALSE(queue.set(number, integer(99))) << number;
    }
    // Asserted, not expected, because the lines below dereference the results without checking
    // them.
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(std::get<int64_t>(queue.get(1)->value), 20);
    EXPECT_EQ(std::get<int64_t>(queue.get(2)->value), 10);
    EXPECT_EQ(std::get<int64_t>(queue.popFront()->value), 20);
    EXPECT_EQ(std::get<int64_t>(queue.popBack()->value), 10);
    EXPECT_FALSE(queue.popBack());
    EXPECT_FALSE(queue.popFront());
}

TEST(ShareSequences, ANestedContainerIsSharedNotCopied) {
    auto inner = std::make_shared<vek::ShareStructVector>();
    vek::ShareStructVector outer;
    outer.pushBack(ShareStructItem{inner});
    // Added after inner was stored in outer; reading it through outer shows that both hold the
    // same container.
    inner->pushBack(integer(7));
    const auto read = std::get<std::shared_ptr<vek::ShareStructVector>>(outer.get(1)->value);
    EXPECT_EQ(read, inner);
    EXPECT_EQ(read->size(), 1u);
}

TEST(ShareStoreLock, OperationsHeldTogetherUnderTheLockAreOneStepForOtherThreads) {
    const auto map = vek::ShareStructRegistry::instance().get("lock.counter");
    const auto log = std::make_shared<vek::ShareStructQueue>();
    constexpr int kThreads = 4;
    constexpr int kRounds = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            // The guard lives for one round, so the threads can interleave between rounds but not
            // between the find and the set.
            for (int i = 0; i < kRounds; ++i) {
                // Read, then write: without the held lock increments are lost.
                vek::ShareStoreGuard guard(vek::shareStoreLock());
                const std::optional<ShareStructItem> now = map->find("count");
                const int64_t next = now ? std::get<int64_t>(now->value) + 1 : 1;
                map->set("count", integer(next));
                // Logged under the same guard as the counter's update; after its release another
                // thread could log a higher number first.
                log->pushBack(integer(next));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // 4 * 2000 = 8000, which a single lost increment would lower.
    ASSERT_EQ(std::get<int64_t>(map->find("count")->value), kThreads * kRounds);
    // The log shows every step in the one order the lock gave them.
    int64_t expected = 0;
    // The entries must read 1, 2, 3 and so on without a gap or a swap, which also proves that no
    // two rounds saw the same count.
    while (const std::optional<ShareStructItem> entry = log->popFront())
        EXPECT_EQ(std::get<int64_t>(entry->value), ++expected);
    EXPECT_EQ(expected, kThreads * kRounds);
}

TEST(ShareStoreLock, AQueueFedAndDrainedByManyThreadsDeliversEveryItemOnce) {
    vek::ShareStructQueue queue;
    constexpr int kProducers = 3;
    constexpr int kItems = 3000;
    std::atomic<int> producing{kProducers};
    // Each item's value, p * 3000 + i, is its own index here. The consumers share the vector
    // without a lock because an item delivered once is counted by one thread alone.
    std::vector<int> seen(kProducers * kItems, 0);
    std::vector<std::thread> threads;
    for (int p = 0; p < kProducers; ++p) {
        threads.emplace_back([&, p] {
            for (int i = 0; i < kItems; ++i)
                (i % 2 ? queue.pushBack(integer(p * kItems + i)) : queue.pushFront(integer(p * kItems + i)));
            // Counted down after the producer's last push, so zero means that nothing more will
            // arrive.
            --producing;
        });
    }
    for (int c = 0; c < 2; ++c) {
        threads.emplace_back([&, c] {
            for (;;) {
                // Read before the pop, and the order matters: if it were read after an empty pop,
                // a producer could push its last item and finish in between, and the consumer
                // would leave that item behind. An empty queue with producers still running just
                // means another try.
                const bool last = producing == 0;
                std::optional<ShareStructItem> item = c ? queue.popBack() : queue.popFront();
                if (item)
                    ++seen[static_cast<size_t>(std::get<int64_t>(item->value))];
                else if (last)
                    return;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // The assert stops at the first item lost or delivered twice instead of reporting up to 9000
    // of them.
    for (size_t i = 0; i < seen.size(); ++i)
        ASSERT_EQ(seen[i], 1) << i;
}

}  // namespace
