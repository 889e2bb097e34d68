// The meter pulse driver on a hand-stepped clock: pulse shapes, units, the
// four channels, and the commits of the counts it takes from.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "board/link/x_counter_io.h"
#include "board/memory/memory_board.h"
#include "board/memory/memory_layout.h"
#include "board/memory/x_memory.h"
#include "board/memory/x_memory_lock.h"

namespace {

using namespace board;
using namespace board::layout;

// Keeps the last image handed over, as the board's RAM would.
class KeepingBoard : public XMemoryBoard {
public:
    void memEncrypt(XMemory& memory) override {
        ++handOvers;
        last.assign(memory.image(), memory.image() + kImageSize);
        memory.releaseHandOver();
    }
    int handOvers = 0;
    std::vector<uint8_t> last;
};

constexpr uint32_t kInBit = 1u << 12, kOutBit = 1u << 11, kBetBit = 1u << 14, kWinBit = 1u << 20;

// An accepted memory with a board, the board's tick signal and the driver,
// all on one clock that the case steps.
struct MeterRig {
    uint32_t tick = 1000;
    int64_t unix = 1700000000;
    XMemory memory{MemoryClock{[this] { return tick; }, [this] { return unix; }}};
    std::shared_ptr<KeepingBoard> board = std::make_shared<KeepingBoard>();
    engine::Signal<> signal;
    XCounterIO counters{memory, [this] { return tick; }};

    MeterRig() {
        memory.checkImage();
        memory.setBoard(board);
        setUnitSelector(0);
        counters.connect(signal);
    }
    ~MeterRig() { memory.setBoard(nullptr); }

    void setUnitSelector(uint8_t selector) {
        XMemoryLock hold(memory, true);
        uint8_t& byte = memory.image()[kSettings.at(settings::kMeterUnit)];
        byte = static_cast<uint8_t>((byte & ~0x07) | selector);
    }
    void setCount(size_t place, uint32_t value) {
        XMemoryLock hold(memory, true);
        put<uint32_t>(memory.image(), kCredit.at(place), value);
    }
    uint32_t count(size_t place) const { return get<uint32_t>(memory.image(), kCredit.at(place)); }
    uint32_t storedCount(size_t place) const {
        return board->last.empty() ? 0 : get<uint32_t>(board->last.data(), kCredit.at(place));
    }
    // One board turn `ms` after the last one.
    void turn(uint32_t ms) {
        tick += ms;
        emitBoardTick(memory, signal, counters);
    }
};

// The lengths of the on and off phases of one output bit over `turns` turns
// of `ms` each.
struct PulseTrace {
    int pulses = 0;
    std::vector<uint32_t> onLengths, offLengths;
};
PulseTrace trace(MeterRig& rig, uint32_t bit, int turns, uint32_t ms) {
    PulseTrace result;
    bool on = rig.counters.outputBits() & bit;
    uint32_t since = rig.tick;
    for (int i = 0; i < turns; ++i) {
        rig.turn(ms);
        const bool now = rig.counters.outputBits() & bit;
        if (now == on)
            continue;
        if (on)
            result.onLengths.push_back(rig.tick - since);
        else if (result.pulses > 0)  // the gaps between pulses
            result.offLengths.push_back(rig.tick - since);
        if (now)
            ++result.pulses;
        on = now;
        since = rig.tick;
    }
    return result;
}

TEST(MeterPulses, TwoHundredFiftyAtUnitHundredGivesTwoPulsesAndLeavesFifty) {
    MeterRig rig;
    rig.setUnitSelector(2);
    rig.setCount(credit::kMeterLeftIn, 250);
    const PulseTrace t = trace(rig, kInBit, 100, 10);
    EXPECT_EQ(t.pulses, 2);
    EXPECT_EQ(rig.count(credit::kMeterLeftIn), 50u);
    for (uint32_t length : t.onLengths)
        EXPECT_EQ(length, 80u);
    // The gap between the two pulses: 80 ms off, then one idle turn before
    // the next pulse starts.
    ASSERT_FALSE(t.offLengths.empty());
    EXPECT_GE(t.offLengths.front(), 80u);
}

TEST(MeterPulses, PhasesAreRoundedUpToTheTurns) {
    MeterRig rig;
    rig.setCount(credit::kMeterLeftOut, 3);
    const PulseTrace t = trace(rig, kOutBit, 40, 30);
    EXPECT_EQ(t.pulses, 3);
    for (uint32_t length : t.onLengths)
        EXPECT_EQ(length, 90u);
    for (uint32_t length : t.offLengths)
        EXPECT_GE(length, 90u);
}

TEST(MeterPulses, TheUnitSelectorTable) {
    struct Row {
        uint8_t selector;
        uint32_t unit;
    };
    const Row rows[] = {{0, 1}, {1, 10}, {2, 100}, {3, 1000}, {4, 10000}, {5, 100000}, {6, 1}, {7, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.selector));
        MeterRig rig;
        rig.setUnitSelector(row.selector);
        rig.setCount(credit::kMeterLeftBet, row.unit - 1);
        rig.turn(10);
        EXPECT_EQ(rig.counters.outputBits(), 0u) << "less than a unit gives nothing";
        rig.setCount(credit::kMeterLeftBet, row.unit * 2 - 1);
        rig.turn(10);
        EXPECT_EQ(rig.counters.outputBits(), kBetBit);
        EXPECT_EQ(rig.count(credit::kMeterLeftBet), row.unit - 1);
    }
}

TEST(MeterPulses, FourChannelsEachDriveTheirOwnBit) {
    MeterRig rig;
    rig.setCount(credit::kMeterLeftIn, 1);
    rig.setCount(credit::kMeterLeftOut, 1);
    rig.setCount(credit::kMeterLeftBet, 1);
    rig.setCount(credit::kMeterLeftWin, 1);
    rig.turn(10);
    EXPECT_EQ(rig.counters.outputBits(), kInBit | kOutBit | kBetBit | kWinBit);
    rig.turn(80);
    EXPECT_EQ(rig.counters.outputBits(), 0u);
    for (size_t place : {credit::kMeterLeftIn, credit::kMeterLeftOut, credit::kMeterLeftBet, credit::kMeterLeftWin})
        EXPECT_EQ(rig.count(place), 0u);
}

TEST(MeterPulses, ATakenCountIsCommittedAtOnceAndThrottledAfterwards) {
    MeterRig rig;
    rig.setCount(credit::kMeterLeftIn, 1);
    rig.setCount(credit::kMeterLeftWin, 1);
    const int before = rig.board->handOvers;

    rig.turn(10);  // both pulses start: one commit carries both counts
    EXPECT_EQ(rig.board->handOvers, before + 1);
    EXPECT_EQ(rig.storedCount(credit::kMeterLeftIn), 0u);
    EXPECT_EQ(rig.storedCount(credit::kMeterLeftWin), 0u);

    // Turns without a change commit nothing.
    for (int i = 0; i < 30; ++i)
        rig.turn(10);
    EXPECT_EQ(rig.board->handOvers, before + 1);

    // Two changes inside the commit gap: the second waits for the gap's end.
    rig.setCount(credit::kMeterLeftOut, 1);
    const int afterSet = rig.board->handOvers;
    rig.turn(1);
    EXPECT_EQ(rig.board->handOvers, afterSet + 1);
    rig.setCount(credit::kMeterLeftBet, 1);
    const int afterSecondSet = rig.board->handOvers;
    rig.turn(1);
    EXPECT_EQ(rig.board->handOvers, afterSecondSet) << "inside the gap";
    EXPECT_EQ(rig.count(credit::kMeterLeftBet), 0u);
    rig.turn(XCounterIO::kCommitGapMs);
    EXPECT_EQ(rig.board->handOvers, afterSecondSet + 1);
    EXPECT_EQ(rig.storedCount(credit::kMeterLeftBet), 0u);
}

TEST(MeterPulses, AReloadOfTheStoredImageGivesNoPulseTwice) {
    // What the board's RAM holds right after a pulse began is what a power
    // cut leaves: the count must already be the one after that pulse.
    MeterRig rig;
    rig.setCount(credit::kMeterLeftIn, 2);
    int pulses = 0;
    for (int i = 0; i < 40 && rig.count(credit::kMeterLeftIn) + pulses == 2; ++i) {
        const bool wasOn = rig.counters.outputBits() & kInBit;
        rig.turn(10);
        if (!wasOn && (rig.counters.outputBits() & kInBit)) {
            ++pulses;
            EXPECT_EQ(rig.storedCount(credit::kMeterLeftIn), 2u - pulses) << "pulse " << pulses;
        }
    }
    EXPECT_EQ(pulses, 2);
}

TEST(MeterPulses, ABusyMemorySkipsTheTick) {
    MeterRig rig;
    rig.setCount(credit::kMeterLeftIn, 1);
    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
        XMemoryLock hold(rig.memory, false);
        held = true;
        while (!release)
            std::this_thread::yield();
    });
    while (!held)
        std::this_thread::yield();
    rig.tick += 10;
    EXPECT_FALSE(emitBoardTick(rig.memory, rig.signal, rig.counters));
    EXPECT_EQ(rig.counters.outputBits(), 0u);
    release = true;
    holder.join();
    EXPECT_TRUE(emitBoardTick(rig.memory, rig.signal, rig.counters));
    EXPECT_EQ(rig.counters.outputBits(), kInBit);
}

TEST(MeterPulses, ReconnectingStartsIdleAndNoSlotMeansNoTick) {
    MeterRig rig;
    rig.setCount(credit::kMeterLeftIn, 5);
    rig.turn(10);
    EXPECT_EQ(rig.counters.outputBits(), kInBit);
    rig.counters.connect(rig.signal);
    EXPECT_EQ(rig.counters.outputBits(), 0u);
    EXPECT_EQ(rig.signal.slotCount(), 1u);

    rig.counters.disconnect();
    rig.tick += 10;
    EXPECT_FALSE(emitBoardTick(rig.memory, rig.signal, rig.counters));
    EXPECT_EQ(rig.count(credit::kMeterLeftIn), 4u);
}

TEST(MeterPulses, ATickReadingOfZeroCountsAsTheLastMillisecond) {
    MeterRig rig;
    rig.tick = 0xFFFFFFFF - 40;
    rig.setCount(credit::kMeterLeftIn, 1);
    rig.turn(0);
    EXPECT_EQ(rig.counters.outputBits(), kInBit);
    rig.tick = 0;  // read as 0xFFFFFFFF: 40 ms on
    rig.turn(0);
    EXPECT_EQ(rig.counters.outputBits(), kInBit);
    rig.turn(40);  // wrapped to 40: 81 ms since the start
    EXPECT_EQ(rig.counters.outputBits(), 0u);
}

}  // namespace
