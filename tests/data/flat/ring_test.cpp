// The ring rules of queues and logs, as tables of pushes and pops against
// what a script must see: entries from the oldest, the overflow report, and
// the log's entries numbered from the oldest one kept.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "data/flat/item_root.h"

namespace {

using namespace flat_memory;

// Drives a queue and a log of uint8 slots through pushes and pops and compares what can be read
// back with tables of expected entries. Neither ring stores a value itself: it names a slot, the
// caller assigns the value there, and a commit then updates the header. Rings wraps that sequence
// and keeps both containers in one image, the queue first. Queue entries are reached through
// refSlot, log entries through entrySlot, and both count from 1 at the oldest entry.
int slotValue(const spValue& slot) { return std::static_pointer_cast<ValueUint8>(slot)->read(); }

// One image with a queue and a log of the same slot count. The root is opened in the initializer
// list because the slot factory in the constructor body already uses it.
struct Rings {
    explicit Rings(const std::string& name, int slots) : root(ItemRoot::open(name)) {
        auto u8 = [this] { return root->create("uint8"); };
        queue = root->createQueue(slots, u8);
        log = root->createLog(slots, u8);
    }
    bool push(int value) {
        // The plan fixes the slot and whether the oldest entry is lost before anything is written.
        // The value goes in between plan and commit, so the header never counts a slot that has
        // not been filled.
        const ValueQueue::Push plan = queue->planPush();
        std::static_pointer_cast<ValueUint8>(queue->slot(plan.slot))->assign(value);
        queue->commitPush(plan);
        return plan.dropsOldest;
    }
    void log_push(int value) {
        // pushSlot names the slot for the next entry, and commitPush then raises the id that makes
        // the entry visible.
        std::static_pointer_cast<ValueUint8>(log->slot(log->pushSlot()))->assign(value);
        log->commitPush();
    }
    std::optional<int> front() const {
        // An empty queue gives no slot, which becomes nullopt here instead of a read of some
        // leftover value.
        auto slot = queue->frontSlot();
        return slot ? std::optional<int>(slotValue(queue->slot(*slot))) : std::nullopt;
    }
    std::optional<int> back() const {
        auto slot = queue->backSlot();
        return slot ? std::optional<int>(slotValue(queue->slot(*slot))) : std::nullopt;
    }
    // Entries from the oldest, through refSlot.
    std::vector<int> entries() const {
        std::vector<int> values;
        for (int i = 1; i <= queue->count(); ++i)
            values.push_back(slotValue(queue->slot(queue->refSlot(i))));
        return values;
    }
    std::shared_ptr<ItemRoot> root;
    std::shared_ptr<ValueQueue> queue;
    std::shared_ptr<ValueLogger> log;
};

// A step: push v (>= 0), pop the front (-1) or pop the back (-2).
struct QueueCase {
    const char* name;
    int slots;
    std::vector<int> steps;
    std::vector<bool> overflows;  // of the pushes, in order
    std::vector<int> entries;     // oldest first, afterwards
};

TEST(FlatRings, QueueKeepsTheNewestEntriesInOrder) {
    // In "two slots, three pushes" the 3 overwrites the 1 and reports an overflow. In "pop front
    // then push wraps" the pop has freed a slot, so the 4 fits and no overflow is reported.
    const QueueCase cases[] = {
        {"fills", 3, {1, 2, 3}, {false, false, false}, {1, 2, 3}},
        {"overflow drops the oldest", 3, {1, 2, 3, 4}, {false, false, false, true}, {2, 3, 4}},
        {"two slots, three pushes", 2, {1, 2, 3}, {false, false, true}, {2, 3}},
        {"pop front then push wraps", 3, {1, 2, 3, -1, 4}, {false, false, false, false}, {2, 3, 4}},
        {"pop back", 3, {1, 2, 3, -2}, {false, false, false}, {1, 2}},
        {"pops of an empty queue change nothing", 2, {-1, -2, 5}, {false}, {5}},
        {"one slot", 1, {1, 2}, {false, true}, {2}},
    };
    int serial = 0;
    for (const QueueCase& c : cases) {
        // The serial gives each case a name of its own, so no case starts with the header or slots
        // of the one before.
        Rings rings("rings_queue_" + std::to_string(serial++), c.slots);
        std::vector<bool> overflows;
        for (int step : c.steps) {
            if (step == -1)
                rings.queue->dropFront();
            else if (step == -2)
                rings.queue->dropBack();
            else
                overflows.push_back(rings.push(step));
        }
        EXPECT_EQ(overflows, c.overflows) << c.name;
        EXPECT_EQ(rings.entries(), c.entries) << c.name;
        // A case has to end with at least one entry, as front() and back() of an empty expected
        // vector are undefined.
        EXPECT_EQ(rings.front(), c.entries.front()) << c.name;
        EXPECT_EQ(rings.back(), c.entries.back()) << c.name;
    }
}

TEST(FlatRings, QueueReferencesCountFromBothEnds) {
    Rings rings("rings_queue_ref", 3);
    for (int v : {1, 2, 3, 4})
        rings.push(v);
    // After four pushes into three slots the queue holds 2, 3, 4. Positive references count from
    // the oldest, negative ones from the newest, so 1 and -3 both find the 2.
    const std::pair<int, int> found[] = {{1, 2}, {2, 3}, {3, 4}, {-1, 4}, {-2, 3}, {-3, 2}};
    for (const auto& [entry, value] : found)
        EXPECT_EQ(slotValue(rings.queue->slot(rings.queue->refSlot(entry))), value) << entry;
    // The inner catch checks the message and throws again, so the outer macro can still check the
    // type.
    EXPECT_THROW(
        {
            try {
                rings.queue->refSlot(0);
            } catch (const std::out_of_range& error) {
                EXPECT_STREQ(error.what(), "index = 0 is out of range");
                throw;
            }
        },
        std::out_of_range);
    // With three entries, 4 and -4 are the first references past either end.
    for (int entry : {4, -4, 1000, -1000})
        EXPECT_THROW(rings.queue->refSlot(entry), std::out_of_range) << entry;
}

TEST(FlatRings, EmptyQueueHasNoFrontOrBack) {
    Rings rings("rings_queue_empty", 2);
    EXPECT_FALSE(rings.queue->frontSlot());
    EXPECT_FALSE(rings.queue->backSlot());
    EXPECT_THROW(rings.queue->refSlot(1), std::out_of_range);
}

struct LogCase {
    const char* name;
    int slots;
    int pushes;  // of 1, 2, 3, ...
    uint32_t count;
    std::vector<std::optional<int>> items;  // get_item(1), get_item(2), ...
};

TEST(FlatRings, LogNumbersItsEntriesFromTheOldestKept) {
    // In "wrapped", five pushes into three slots keep ids 5 - 3 + 1 = 3 to 5, so item 1 is the 3
    // and item 4 does not exist.
    const LogCase cases[] = {
        {"empty", 3, 0, 0, {std::nullopt, std::nullopt}},
        {"part full", 3, 2, 2, {1, 2, std::nullopt}},
        {"exactly full", 3, 3, 3, {1, 2, 3, std::nullopt}},
        {"wrapped", 3, 5, 3, {3, 4, 5, std::nullopt, std::nullopt, std::nullopt}},
        {"twice round", 2, 6, 2, {5, 6, std::nullopt}},
    };
    int serial = 0;
    for (const LogCase& c : cases) {
        Rings rings("rings_log_" + std::to_string(serial++), c.slots);
        for (int v = 1; v <= c.pushes; ++v)
            rings.log_push(v);
        EXPECT_EQ(rings.log->count(), c.count) << c.name;
        // The last id counts all pushes, including those whose entries have since been
        // overwritten.
        EXPECT_EQ(rings.log->lastId(), uint32_t(c.pushes)) << c.name;
        for (size_t i = 0; i < c.items.size(); ++i) {
            const auto slot = rings.log->entrySlot(int64_t(i) + 1);
            const std::optional<int> got = slot ? std::optional<int>(slotValue(rings.log->slot(*slot))) : std::nullopt;
            EXPECT_EQ(got, c.items[i]) << c.name << " item " << i + 1;
        }
        // Unlike the queue's refSlot, a log has no counting from the newest end, and a number out
        // of range gives no slot instead of throwing.
        EXPECT_FALSE(rings.log->entrySlot(0)) << c.name;
        EXPECT_FALSE(rings.log->entrySlot(-1)) << c.name;
    }
}

TEST(FlatRings, LogIdWrapsToAnEmptyLog) {
    Rings rings("rings_log_wrap", 3);
    // The id sits in the log's first four bytes.
    {
        // The block ends the lock and the use of the span before the log is used again.
        ImageLock hold(rings.root->item());
        auto id = rings.root->item().span(rings.log->begin(), rings.log->begin() + 4);
        std::fill(id.begin(), id.end(), 0xFF);
    }
    EXPECT_EQ(rings.log->lastId(), 0xFFFFFFFFu);
    // The count is the id capped at the number of slots.
    EXPECT_EQ(rings.log->count(), 3u);
    // 0xFFFFFFFF + 1 wraps to 0, and an id of 0 means an empty log, so the 9 just written cannot
    // be reached. The next push makes the id 1, and item 1 is then the 10.
    rings.log_push(9);
    EXPECT_EQ(rings.log->lastId(), 0u);
    EXPECT_EQ(rings.log->count(), 0u);
    EXPECT_FALSE(rings.log->entrySlot(1));
    rings.log_push(10);
    EXPECT_EQ(slotValue(rings.log->slot(*rings.log->entrySlot(1))), 10);
}

TEST(FlatRings, HeaderStoresDoNotMarkTheImageChanged) {
    Rings rings("rings_dirty", 2);
    rings.push(0);  // the slot already holds 0: nothing changes
    rings.log_push(0);
    // The count, the first index and the log's id have all been stored by now; the dirty flag must
    // follow the slot values alone.
    rings.queue->dropFront();
    ImageLock hold(rings.root->item());
    EXPECT_FALSE(rings.root->item().isDirty());
}

}  // namespace
