// The meter pulse driver on a hand-stepped clock, ticked the way the board
// thread does (inside an uncommitted hold of the memory lock): pulse shapes,
// units, the four channels, and the commits of the counts it takes from.
#include <gtest/gtest.h>

#include <memory>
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
        XMemoryLock hold(memory, false);
        signal.emit();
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

TEST(MeterPulses, ATakenCountIsCommittedByTheNextFrame) {
    MeterRig rig;
    rig.setCount(credit::kMeterLeftIn, 1);
    rig.setCount(credit::kMeterLeftWin, 1);
    const int before = rig.board->handOvers;
    EXPECT_FALSE(rig.counters.commitTakenCounts()) << "nothing taken yet";

    rig.turn(10);  // both pulses start; the tick's own hold commits nothing
    EXPECT_EQ(rig.board->handOvers, before);
    EXPECT_TRUE(rig.counters.commitTakenCounts());  // one commit carries both counts
    EXPECT_EQ(rig.board->handOvers, before + 1);
    EXPECT_EQ(rig.storedCount(credit::kMeterLeftIn), 0u);
    EXPECT_EQ(rig.storedCount(credit::kMeterLeftWin), 0u);

    // Frames after turns that took nothing commit nothing.
    for (int i = 0; i < 30; ++i) {
        rig.turn(10);
        EXPECT_FALSE(rig.counters.commitTakenCounts());
    }
    EXPECT_EQ(rig.board->handOvers, before + 1);
}

TEST(MeterPulses, AReloadOfTheStoredImageGivesNoPulseTwice) {
    // What the board's RAM holds one frame after a pulse began is what a
    // power cut leaves: the count must already be the one after that pulse.
    MeterRig rig;
    rig.setCount(credit::kMeterLeftIn, 2);
    int pulses = 0;
    for (int i = 0; i < 40; ++i) {
        const bool wasOn = rig.counters.outputBits() & kInBit;
        rig.turn(10);
        rig.counters.commitTakenCounts();
        if (!wasOn && (rig.counters.outputBits() & kInBit)) {
            ++pulses;
            EXPECT_EQ(rig.storedCount(credit::kMeterLeftIn), 2u - pulses) << "pulse " << pulses;
        }
    }
    EXPECT_EQ(pulses, 2);
}

TEST(MeterPulses, TheOutputSinkHearsEveryBitChange) {
    uint32_t tick = 1000;
    XMemory memory{MemoryClock{[&] { return tick; }, [] { return int64_t{1700000000}; }}};
    memory.checkImage();
    std::vector<std::pair<uint32_t, bool>> heard;
    XCounterIO counters(memory, [&] { return tick; }, [&](uint32_t bit, bool on) { heard.emplace_back(bit, on); });
    engine::Signal<> signal;
    counters.connect(signal);
    ASSERT_EQ(heard.size(), 4u) << "connecting clears the four bits";
    heard.clear();
    {
        XMemoryLock hold(memory, false);
        memory.image()[kSettings.at(settings::kMeterUnit)] &= ~0x07;
        put<uint32_t>(memory.image(), kCredit.at(credit::kMeterLeftWin), 1);
    }
    for (int i = 0; i < 3; ++i) {
        XMemoryLock hold(memory, false);
        signal.emit();
        tick += 80;
    }
    const std::vector<std::pair<uint32_t, bool>> expected{{kWinBit, true}, {kWinBit, false}};
    EXPECT_EQ(heard, expected);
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
    rig.turn(10);
    EXPECT_EQ(rig.signal.slotCount(), 0u);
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
