// The load-time check: a blank image as a first start, damaged regions, old
// log formats, a new game layout, and the calibration coming back.
#include <gtest/gtest.h>

#include "board/memory/error_states.h"
#include "engine/core/touch_calibration.h"
#include "memory_test_kit.h"

namespace {

using namespace board;
using namespace board::layout;
using memory_test::FreshMemory;
using memory_test::restartFrom;

// Reduces the log to (kind, value) pairs in log order, newest last. Times are left out, so an
// expected list holds whatever the clock says.
std::vector<std::pair<int, int64_t>> events(XMemory& m) {
    std::vector<std::pair<int, int64_t>> kinds;
    for (const LogEntry& e : m.eventLog())
        kinds.emplace_back(e.kind, e.value);
    return kinds;
}

using Events = std::vector<std::pair<int, int64_t>>;

TEST(MemoryCheckImage, BlankImageStartsAsAFirstStart) {
    FreshMemory m;
    EXPECT_TRUE(m->isInitialised());
    EXPECT_FALSE(m->hasMemoryError());
    // The first start counts itself, so the counters begin at 1, not 0.
    EXPECT_EQ(memory_test::u16(*m, kLog, log::kClearCount), 1);
    EXPECT_EQ(memory_test::u16(*m, kLog, log::kEpochCount), 1);
    EXPECT_EQ(memory_test::u16(*m, kLog, log::kPowerUpCount), 1);
    // The credit region keeps a power-up counter of its own beside the log's.
    EXPECT_EQ(memory_test::u16(*m, kCredit, credit::kPowerUpCounter), 1);
    // The power-up with the door closed, then the new epoch with the build number.
    EXPECT_EQ(events(*m), (Events{{24, 1}, {23, 138}}));
    EXPECT_EQ(m->image()[kSettings.at(settings::kAcceptMark)], 2);
}

TEST(MemoryCheckImage, TheDoorStateGivenDecidesThePowerUpEvent) {
    FreshMemory m;
    auto next = restartFrom(*m, m.clocks);
    // With the door open the power-up is logged as kind 14 instead of 24. It is the newest event
    // because this restart opens no new epoch, which would add a 23 after it.
    next->checkImage(true);
    EXPECT_EQ(events(*next).back(), (std::pair<int, int64_t>{14, 1})) << "power-up with the door open";
}

TEST(MemoryCheckImage, SecondStartKeepsFiguresAndMergesThePowerUp) {
    FreshMemory m;
    ASSERT_TRUE(m->incCredit(700, TCreditFrom::Key));
    m.clocks.advance(3600);
    auto next = restartFrom(*m, m.clocks);
    next->checkImage();
    EXPECT_TRUE(next->isInitialised());
    EXPECT_EQ(next->getCredit(), 700u);
    EXPECT_EQ(memory_test::u16(*next, kLog, log::kClearCount), 1);  // no second clear
    EXPECT_EQ(memory_test::u16(*next, kLog, log::kEpochCount), 1);  // no new epoch
    // The value of a kind 24 event is the number of power-ups merged into it. The second one stays
    // separate, with value 1, because other events lie between it and the first.
    EXPECT_EQ(events(*next), (Events{{24, 1}, {23, 138}, {2, 700}, {24, 1}}));
    EXPECT_EQ(memory_test::u16(*next, kCredit, credit::kPowerUpCounter), 2);

    // A power-up right after a power-up merges into it, a day later too,
    // and still counts.
    auto third = restartFrom(*next, m.clocks);
    // The clock moves after the restart is built but before its check, so the time asserted at the
    // end must be read during the check.
    m.clocks.advance(86400);
    third->checkImage();
    // Only the last event grows, from {24, 1} to {24, 2}, while the counter below counts every
    // start and reaches 3.
    EXPECT_EQ(events(*third), (Events{{24, 1}, {23, 138}, {2, 700}, {24, 2}}));
    EXPECT_EQ(memory_test::u16(*third, kCredit, credit::kPowerUpCounter), 3);
    // A merged event carries the time of its latest power-up, not of its first.
    EXPECT_EQ(third->eventLog().back().unixTime, m.clocks.unix);
}

TEST(MemoryCheckImage, DamagedGameRegionWipesTheWholeImage) {
    FreshMemory m;
    ASSERT_TRUE(m->incCredit(700, TCreditFrom::Key));
    auto next = restartFrom(*m, m.clocks);
    // One flipped bit, with the region's sum left as it was, is what the check sees as damage.
    next->image()[kGame.at(10)] ^= 1;
    next->checkImage();
    EXPECT_TRUE(next->isInitialised());
    EXPECT_EQ(next->getCredit(), 0u);
    EXPECT_EQ(memory_test::u32(*next, kCredit, credit::kEepromIn), 0u);
    // The key event {2, 700} is gone too: the log restarts as on a first start, although only the
    // game region was damaged.
    EXPECT_EQ(events(*next), (Events{{24, 1}, {23, 138}}));
}

TEST(MemoryCheckImage, DamagedSettingsRegionReportsAndStaysUnaccepted) {
    FreshMemory m;
    ASSERT_TRUE(m->incCredit(700, TCreditFrom::Key));
    auto next = restartFrom(*m, m.clocks);
    next->image()[kSettings.at(100)] ^= 1;
    next->checkImage();
    EXPECT_FALSE(next->isInitialised());
    EXPECT_EQ(next->memoryError().code, kErrorImageChecksum);
    EXPECT_EQ(next->memoryError().text, "");
    EXPECT_EQ(next->reportedError(), std::optional<uint8_t>(kErrorImageChecksum));
    // Its data stay for the audit; nothing is repaired.
    EXPECT_EQ(next->getCredit(), 700u);
    // The byte was 0 before the flip, so reading 1 shows that the check neither repaired nor
    // cleared the region.
    EXPECT_EQ(next->image()[kSettings.at(100)], 1);
}

TEST(MemoryCheckImage, DamagedImageWithABoardEndsInMemNotInitialised) {
    FreshMemory m;
    auto next = restartFrom(*m, m.clocks);
    auto board = std::make_shared<memory_test::CountingBoard>();
    next->setBoard(board);
    next->image()[kCredit.at(200)] ^= 1;
    try {
        next->checkImage();
        // Without this, a check that returned normally would pass the case.
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "mem !init");
    }
    // The damaged image must not reach the board, and the lock must be released although the check
    // left by an exception.
    EXPECT_EQ(board->handOvers, 0);
    EXPECT_EQ(next->lockDepth(), 0);
    // Booking is refused before it touches the image.
    const std::vector<uint8_t> before(next->image(), next->image() + kImageSize);
    EXPECT_FALSE(next->incCredit(5, TCreditFrom::Key));
    EXPECT_EQ(std::vector<uint8_t>(next->image(), next->image() + kImageSize), before);
}

TEST(MemoryCheckImage, LogFormatsBelowTwoAreCleared) {
    struct Row {
        uint8_t format;
        bool kept;
    };
    for (const Row row : {Row{1, false}, Row{2, true}, Row{3, true}}) {
        FreshMemory m;
        ASSERT_TRUE(m->incCredit(700, TCreditFrom::Key));
        auto next = restartFrom(*m, m.clocks);
        next->image()[kLog.offset] = row.format;
        // The sum has to match the edited byte again, or the check would see a damaged region
        // instead of an old format.
        memory_test::resum(*next, kLog);
        next->checkImage();
        EXPECT_TRUE(next->isInitialised());
        // A cleared log is written as format 2, while a kept one retains its own number: 3 stays
        // 3.
        EXPECT_EQ(next->image()[kLog.offset], row.kept ? row.format : 2);
        const auto kinds = events(*next);
        const bool keptKeyEvent = std::count(kinds.begin(), kinds.end(), std::pair<int, int64_t>{2, 700}) == 1;
        EXPECT_EQ(keptKeyEvent, row.kept) << "format " << int(row.format);
        EXPECT_EQ(next->getCredit(), 700u);
    }
}

TEST(MemoryCheckImage, AnotherGameLayoutResetsTheGameRegionInANewEpoch) {
    FreshMemory m;
    m->setGameData(3, "abc");
    auto next = restartFrom(*m, m.clocks);
    // The check expects layout 1, as the assertion below shows, so a stored 2 stands for another
    // game's layout.
    memory_test::setU16(*next, kSettings, settings::kGameLayout, 2);
    memory_test::resum(*next, kSettings);
    next->checkImage();
    EXPECT_TRUE(next->isInitialised());
    EXPECT_EQ(memory_test::u16(*next, kSettings, settings::kGameLayout), 1);
    EXPECT_EQ(next->getGameData(3), "");
    // The first start made epoch 1 and the layout change makes 2. Its event follows the power-up,
    // so it is the last one.
    EXPECT_EQ(memory_test::u16(*next, kLog, log::kEpochCount), 2);
    EXPECT_EQ(events(*next).back(), (std::pair<int, int64_t>{23, 138}));
}

TEST(TouchAtLoad, TheCheckHandsBackAnyStoredRecord) {
    const TouchRecord rows[] = {
        {0.0f, 0.5f, 0.1f, 0.9f, false},  // x_min exactly 0 still counts
        {0.1f, 0.9f, 0.2f, 0.8f, true},
        {0, 0, 0, 0, true},
        {},
    };
    for (const TouchRecord& row : rows) {
        FreshMemory m;
        m->storeTouchCalibration(row);
        auto next = restartFrom(*m, m.clocks);
        EXPECT_EQ(next->checkImage(), row);
        // The record is only returned: whoever calls the check has to apply it to the engine.
        EXPECT_FALSE(engine::getTouchCalibrationState().enabled) << "the memory leaves the engine to its caller";
    }
}

TEST(TouchAtLoad, ClearedRecordReadsAsZeros) {
    FreshMemory m;
    m->storeTouchCalibration({0.1f, 0.9f, 0.2f, 0.8f, true});
    // The swapped flag shares its byte with other settings. Clearing must mask out only its own
    // bit, so the byte goes back to exactly 0x80, not 0.
    m->image()[kSettings.at(settings::kTouchSwapped)] |= 0x80;  // another field's bit
    m->clearTouchCalibration();
    EXPECT_EQ(m->touchCalibration(), TouchRecord{});
    EXPECT_EQ(m->image()[kSettings.at(settings::kTouchSwapped)], 0x80);
}

}  // namespace
