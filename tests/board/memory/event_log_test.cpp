// The event ring's merges and wrap, the error log with its active states,
// and how both are listed.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/memory/error_states.h"
#include "board/memory/time_base.h"
#include "memory_test_kit.h"

namespace {

using namespace board;
using namespace board::layout;
using memory_test::FreshMemory;

// A memory whose ring holds nothing yet (the load check's events removed).
struct EmptyRing : FreshMemory {
    // Only the counts are reset. The listing and the next write position follow from the event
    // count, so numbering starts again at 1, and the power-up counter no longer includes the
    // start's own.
    EmptyRing() {
        memory_test::setU32(*memory, kLog, log::kEventCount, 0);
        memory_test::setU16(*memory, kCredit, credit::kPowerUpCounter, 0);
    }
};

// One call of logEvent. The clock is moved by secondsAfter first, so the figure is the gap to the
// event before it, not a time since the start of the case.
struct Logged {
    uint8_t kind;
    uint32_t value;
    uint32_t secondsAfter;  // before this event
};

struct MergeCase {
    const char* what;
    std::vector<Logged> logged;
    std::vector<std::pair<int, int64_t>> ring;  // kind, value, oldest first
    int64_t clockAt = 0;                        // the wall clock at the first event; 0: the kit's
};

// A cabinet whose clock battery died: 2001, before the memory's time base.
constexpr int64_t kBeforeTimeBase = 1000000000;

// Logs each case into an empty ring and compares what is left. Merging looks at the newest entry,
// its kind and, for some kinds, the time between the two.
TEST(MemoryEvents, MergeByKindAndTime) {
    // The window includes its end: 60 seconds merge and 61 do not. In the step from 25 to 27 the
    // value of the 26 is dropped, so 4 and 9 give 4, and a following 25 with 3 makes it 7.
    // 0xFFFFFFFF + 2 wraps to 1. At the time base minus 10, the second event comes 20 seconds
    // after the base, but the first is stored as 0, so the two stay apart.
    const MergeCase cases[] = {
        {"coin_a 30 s apart", {{5, 10, 0}, {5, 20, 30}}, {{5, 30}}},
        {"coin_a 60 s apart", {{5, 10, 0}, {5, 20, 60}}, {{5, 30}}},
        {"coin_a 61 s apart", {{5, 10, 0}, {5, 20, 61}}, {{5, 10}, {5, 20}}},
        {"hopper, coin_b, admin clear, coin_c, coin_d, 48 within a minute",
         {{4, 1, 0}, {4, 2, 5}, {6, 1, 0}, {6, 2, 5}, {15, 1, 0}, {15, 1, 5}, {34, 1, 0}, {34, 1, 5},
          {35, 1, 0}, {35, 1, 5}, {48, 1, 0}, {48, 1, 5}},
         {{4, 3}, {6, 3}, {15, 2}, {34, 2}, {35, 2}, {48, 2}}},
        {"power-ups days apart", {{24, 1, 0}, {24, 1, 86400}, {24, 1, 86400}}, {{24, 3}}},
        {"door-open power-ups and passwords always merge", {{14, 1, 0}, {14, 1, 999}, {17, 1, 0}, {17, 1, 999}},
         {{14, 2}, {17, 2}}},
        {"key in never merges", {{2, 10, 0}, {2, 20, 1}}, {{2, 10}, {2, 20}}},
        {"different kinds never merge", {{5, 10, 0}, {6, 20, 1}}, {{5, 10}, {6, 20}}},
        {"26 after 25 becomes 27", {{25, 4, 0}, {26, 9, 1}}, {{27, 4}}},
        {"25 after 27 becomes 25 again", {{25, 4, 0}, {26, 9, 1}, {25, 3, 1}}, {{25, 7}}},
        {"26 alone appends", {{26, 9, 0}}, {{26, 9}}},
        {"values add with 32-bit wrap", {{5, 0xFFFFFFFF, 0}, {5, 2, 1}}, {{5, 1}}},
        // Times at or before the time base are stored as 0, which says
        // nothing of how far apart two events were: they never merge.
        {"coin_a 61 s apart, the clock before 2007", {{5, 100, 0}, {5, 100, 61}}, {{5, 100}, {5, 100}},
         kBeforeTimeBase},
        {"coin_a 30 s apart, the clock before 2007", {{5, 100, 0}, {5, 100, 30}}, {{5, 100}, {5, 100}},
         kBeforeTimeBase},
        {"coin_b 30 s apart across the time base", {{6, 1, 0}, {6, 2, 30}}, {{6, 1}, {6, 2}}, kTimeBase - 10},
        {"door-open power-ups merge, the clock before 2007", {{14, 1, 0}, {14, 1, 999}}, {{14, 2}}, kBeforeTimeBase},
    };
    for (const MergeCase& c : cases) {
        EmptyRing m;
        // Has to come before the first event, as every later time is counted on from here.
        if (c.clockAt != 0)
            m.clocks.unix = c.clockAt;
        for (const Logged& e : c.logged) {
            m.clocks.advance(e.secondsAfter);
            m->logEvent(e.kind, e.value);
        }
        std::vector<std::pair<int, int64_t>> ring;
        for (const LogEntry& entry : m->eventLog())
            ring.emplace_back(entry.kind, entry.value);
        // The whole ring is compared, so a missing merge and a wrong one both show. The time check
        // after it expects the time base when the clock is earlier, because a stored 0 is listed
        // as that.
        EXPECT_EQ(ring, c.ring) << c.what;
        // A merge takes the later time.
        EXPECT_EQ(m->eventLog().back().unixTime, std::max(m.clocks.unix, kTimeBase)) << c.what;
    }
}

// The coin booking itself with the clock before 2007: each coin keeps its
// own entry, and the credit and the coin meter count both.
TEST(MemoryEvents, CoinInsOfAClockBefore2007KeepTheirEntriesAndMeters) {
    EmptyRing m;
    m.clocks.unix = kBeforeTimeBase;
    ASSERT_TRUE(m->incCredit(100, TCreditFrom::CoinA));
    // 61 seconds would keep the coins apart under a good clock too; the 30-second case with the
    // early clock is in the merge table above.
    m.clocks.advance(61);
    ASSERT_TRUE(m->incCredit(100, TCreditFrom::CoinA));
    std::vector<std::pair<int, int64_t>> ring;
    for (const LogEntry& entry : m->eventLog())
        ring.emplace_back(entry.kind, entry.value);
    EXPECT_EQ(ring, (std::vector<std::pair<int, int64_t>>{{5, 100}, {5, 100}}));
    EXPECT_EQ(m->getCredit(), 200u);
    EXPECT_EQ(memory_test::u32(*m, kCredit, credit::kEepromIn), 200u);
    EXPECT_EQ(memory_test::admin(*m, block::kCoinA), 200u);
    // The coin count sits 4 bytes after the amount and goes up with each coin, whatever the ring
    // does with the entries.
    EXPECT_EQ(memory_test::admin(*m, block::kCoinA + 4), 2u);
}

// Four events give 3: both of kind 24, though the second merges into the first, and the one of
// kind 14. Kind 25 does not count as a power-up.
TEST(MemoryEvents, PowerUpsCountEvenWhenMerged) {
    EmptyRing m;
    m->logEvent(24, 1);
    m->logEvent(24, 1);
    m->logEvent(25, 1);
    m->logEvent(14, 1);
    EXPECT_EQ(memory_test::u16(*m, kCredit, credit::kPowerUpCounter), 3);
}

TEST(MemoryEvents, KindZeroIsNeverLoggedAndKind26ClearsItsWord) {
    EmptyRing m;
    m->logEvent(0, 5);
    EXPECT_TRUE(m->eventLog().empty());
    // Planted so that the 0 read afterwards can only come from logging kind 26.
    memory_test::setU32(*m, kGame, game::kKind26Word, 77);
    m->logEvent(26, 1);
    EXPECT_EQ(memory_test::u32(*m, kGame, game::kKind26Word), 0u);
}

// The ring has 200 places, while the event count keeps running past that. Once it is full, the
// oldest number listed is written - 199, so 450 events list from 251.
TEST(MemoryEvents, RingWrapsAndListsOldestFirst) {
    struct Row {
        uint32_t written;
        size_t listed;
        uint32_t firstNumber;
        uint32_t firstValue;
    };
    // Values are 1000 + the event's number, so each entry names itself.
    const Row rows[] = {{5, 5, 1, 1001}, {199, 199, 1, 1001}, {200, 200, 1, 1001}, {201, 200, 2, 1002},
                        {205, 200, 6, 1006}, {450, 200, 251, 1251}};
    for (const Row& row : rows) {
        EmptyRing m;
        for (uint32_t i = 1; i <= row.written; ++i)
            m->logEvent(2, 1000 + i);  // key in: never merges
        const auto entries = m->eventLog();
        // Stops here on a wrong size, before the first and last entries are read.
        ASSERT_EQ(entries.size(), row.listed) << row.written;
        EXPECT_EQ(entries.front().number, row.firstNumber);
        EXPECT_EQ(entries.front().value, row.firstValue);
        EXPECT_EQ(entries.back().number, row.written);
        EXPECT_EQ(entries.back().value, 1000 + row.written);
        EXPECT_EQ(memory_test::u32(*m, kLog, log::kEventCount), row.written);
    }
    // The 201st event lies where the first was.
    EmptyRing m;
    // Event 201 goes back to the first place, overwriting event 1, so the value there is 1000 +
    // 201 = 1201.
    for (uint32_t i = 1; i <= 201; ++i)
        m->logEvent(2, 1000 + i);
    EXPECT_EQ(memory_test::u32(*m, kLog, log::kEvents), 1201u);
}

TEST(MemoryEvents, EntriesCarryUnixTimes) {
    EmptyRing m;
    m->logEvent(2, 1);
    EXPECT_EQ(m->eventLog()[0].unixTime, m.clocks.unix);
    // An entry keeps its value first and its time 4 bytes later, stored on the memory's own scale;
    // the listing converts it back to Unix time.
    EXPECT_EQ(memory_test::u32(*m, kLog, log::kEvents + 4), toMemoryTime(m.clocks.unix));
}

// A state is logged when it becomes active. Setting it again while active adds no entry and leaves
// the logged 500 as it was; only after clearErrorState does the same code log again, as number 2.
TEST(MemoryErrors, ActiveStatesAreLoggedOnceWhileActive) {
    FreshMemory m;
    m->setErrorState(27, 500);
    m->setErrorState(27, 600);
    ASSERT_EQ(m->errorLog().size(), 1u);
    EXPECT_EQ(m->errorLog()[0].kind, 27);
    EXPECT_EQ(m->errorLog()[0].value, 500);
    m->clearErrorState(27);
    EXPECT_FALSE(m->isErrorState(27));
    m->setErrorState(27, -3);
    ASSERT_EQ(m->errorLog().size(), 2u);
    EXPECT_EQ(m->errorLog()[1].value, -3);  // error values are signed
    EXPECT_EQ(m->errorLog()[1].number, 2u);
}

TEST(MemoryErrors, ClearingOneKeepsTheOthersInOrder) {
    struct Row {
        std::vector<uint8_t> active;
        uint8_t cleared;
        std::vector<uint8_t> left;
    };
    // Clears the first, the middle and the last of the set, then a code that is not active and one
    // on an empty set. The last two must change nothing.
    const Row rows[] = {
        {{27, 28}, 27, {28}}, {{27, 28, 35}, 28, {27, 35}}, {{27, 28, 35}, 35, {27, 28}}, {{27}, 36, {27}},
        {{}, 27, {}},
    };
    for (const Row& row : rows) {
        FreshMemory m;
        for (uint8_t code : row.active)
            m->setErrorState(code, 1);
        m->clearErrorState(row.cleared);
        EXPECT_EQ(m->activeErrorStates(), row.left);
        EXPECT_EQ(m->hasErrorState(), !row.left.empty());
    }
}

TEST(MemoryErrors, FullActiveSetStopsGrowingWhileTheLogRecords) {
    FreshMemory m;
    // Forty different codes, none cleared, so each one is new and is logged, whether or not the
    // active set has room for it.
    for (int code = 1; code <= 40; ++code)
        m->setErrorState(static_cast<uint8_t>(code), code);
    EXPECT_EQ(m->activeErrorStates().size(), 32u);
    // Codes 1 to 32 filled the set, so 33 is not active even though the log has counted it.
    // Callers cannot take an inactive code to mean that the error never occurred.
    EXPECT_FALSE(m->isErrorState(33));
    EXPECT_EQ(memory_test::u16(*m, kLog, log::kErrorCount), 40);
    // 40 written into 30 places: numbers 11 to 40, oldest first.
    const auto entries = m->errorLog();
    ASSERT_EQ(entries.size(), 30u);
    EXPECT_EQ(entries.front().number, 11u);
    EXPECT_EQ(entries.front().kind, 11);
    EXPECT_EQ(entries.back().number, 40u);
}

// One more than the 30 places, so exactly the first entry is overwritten. Values start at 0 and
// numbers at 1, so number 2 carries 1 and number 31 carries 30.
TEST(MemoryErrors, ThirtyOneWrittenListFromPositionOne) {
    FreshMemory m;
    for (int i = 0; i < 31; ++i) {
        m->setErrorState(5, i);
        // Without this clear, code 5 would stay active and only the first round would be logged.
        m->clearErrorState(5);
    }
    const auto entries = m->errorLog();
    ASSERT_EQ(entries.size(), 30u);
    EXPECT_EQ(entries.front().number, 2u);
    EXPECT_EQ(entries.front().value, 1);
    EXPECT_EQ(entries.back().number, 31u);
    EXPECT_EQ(entries.back().value, 30);
}

TEST(MemoryErrors, ReportedErrorPutsTheMemoryErrorFirst) {
    FreshMemory m;
    EXPECT_EQ(m->reportedError(), std::nullopt);
    m->setErrorState(28, 1);
    // Set second although its code is lower, so the check below tells order of activation apart
    // from order of code.
    m->setErrorState(27, 1);
    EXPECT_EQ(m->reportedError(), std::optional<uint8_t>(28));  // active longest
    m->setMemoryError(kErrorBoard, "", 17);
    EXPECT_EQ(m->reportedError(), std::optional<uint8_t>(kErrorBoard));
    // Empties the active states but not the details of the memory error, whose value of 17 can
    // still be read afterwards.
    m->clearErrorStates();
    EXPECT_FALSE(m->hasErrorState());
    EXPECT_EQ(m->memoryError().value, 17);
}

TEST(MemoryErrors, NamesOfTheErrorTable) {
    const std::pair<uint8_t, const char*> rows[] = {
        {0, "none"},           {6, "X-Board"},           {27, "KioskSendInFailure"},
        {28, "KioskSendOutFailure"}, {29, "File corrupted - please reinstall the application."},
        {33, "eeprom crc"},    {36, "VLT transfer int. error"},
    };
    for (const auto& [code, name] : rows)
        EXPECT_STREQ(errorStateName(code), name);
    // A code without a name gives a null pointer, not an empty text, so a caller has to check
    // before printing it.
    EXPECT_EQ(errorStateName(31), nullptr);
    EXPECT_EQ(errorStateName(37), nullptr);
}

}  // namespace
