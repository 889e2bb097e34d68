// The script settings in the image, the refusals before a board's image is
// accepted, and where the start-up hook keeps its files.
#include <gtest/gtest.h>

#include <fstream>

#include "base/vek_params.h"
#include "board/memory/memory_service.h"
#include "board/memory/script_settings.h"
#include "board/memory/x_memory_lock.h"
#include "engine/core/touch_calibration.h"
#include "engine/fs/file.h"
#include "engine/fs/std_file_system.h"
#include "memory_test_kit.h"

namespace {

using namespace board;
using namespace board::layout;
using memory_test::FreshMemory;

// Each row gets a fresh memory and two checks: storing 0 over a byte of ones shows which bits the
// field owns, then storing the row's value shows how it is cut to the field's width.
TEST(MemorySettings, FieldsStoreTheirLowBitsAndKeepTheRestOfTheByte) {
    struct Row {
        int property;  // 1 to 16
        uint32_t assigned;
        uint32_t read;
    };
    // The values overflow their fields on purpose where they can: 300 is 0x12C, whose low 8 bits
    // are 0x2C, so 44 is read; 6 is binary 110, whose low two bits give 2.
    const Row rows[] = {
        {1, 0x12345, 0x2345}, {4, 70000, 70000 & 0xFFFF}, {5, 300, 44}, {6, 9, 1}, {7, 6, 2}, {8, 3, 1},
        {9, 3, 3},            {10, 255, 255},              {11, 5, 1},  {12, 1, 1}, {13, 2, 0}, {14, 5, 5},
        {15, 3, 3},           {16, 1, 1},
    };
    for (const Row& row : rows) {
        FreshMemory m;
        // Properties count from 1, the table from 0.
        const SettingField& field = kScriptSettings[row.property - 1];
        uint8_t* byte = m->image() + kSettings.at(field.offset);
        // Kept so that the second check starts from the byte the memory came with, not from the
        // 0xFF pattern.
        const uint8_t before = *byte;
        *byte = 0xFF;
        m->setSetting(field, 0);
        // For example, 2 bits at shift 3 give 3 << 3 = 0x18, so the byte must read 0xE7 after the
        // field is set to 0.
        const uint32_t fieldMask = ((1u << field.bits) - 1) << field.shift;
        if (!field.wide)  // the byte's other bits stay
            EXPECT_EQ(*byte, static_cast<uint8_t>(0xFF & ~fieldMask)) << row.property;
        *byte = before;
        m->setSetting(field, row.assigned);
        EXPECT_EQ(m->setting(field), row.read) << "property " << row.property;
    }
}

// Index 3 is property 4, index 5 property 6 and index 15 property 16 in the numbering of the test
// above.
TEST(MemorySettings, DefaultsAsScriptsReadThem) {
    FreshMemory m;
    EXPECT_EQ(m->setting(kScriptSettings[3]), 500u);  // offset 31
    EXPECT_EQ(m->setting(kScriptSettings[5]), 2u);    // the meter unit selector
    EXPECT_EQ(m->setting(kScriptSettings[15]), 0u);   // the screen is not flipped
}

// A board is set but no image is accepted, so the image is still all zero and a single byte
// written by a refused change shows up.
TEST(MemoryBoardMode, ChangesAreRefusedUntilTheImageIsAccepted) {
    struct Row {
        const char* what;
        std::function<void(XMemory&)> change;
    };
    // Refusals take three forms here: a false result, a silent return, and an exception for game
    // data. The silent ones are caught only by the image check in the loop.
    const Row rows[] = {
        {"transfer", [](XMemory& m) { EXPECT_FALSE(m.transfer(5, 0, TCreditFrom::Key)); }},
        {"event", [](XMemory& m) { m.logEvent(2, 5); }},
        {"error state", [](XMemory& m) { m.setErrorState(27, 5); }},
        {"identity", [](XMemory& m) { EXPECT_FALSE(m.setIdentityText("x")); }},
        {"setting", [](XMemory& m) { m.setSetting(kScriptSettings[0], 7); }},
        {"calibration", [](XMemory& m) { m.storeTouchCalibration({0.1f, 0.2f, 0.3f, 0.4f, true}); }},
        {"admin clear", [](XMemory& m) { m.clearAdminMeters(); }},
        {"game data", [](XMemory& m) { EXPECT_THROW(m.setGameData(2, "x"), std::runtime_error); }},
    };
    for (const Row& row : rows) {
        // Declared before the memory, whose clock functions point into it, so that it is destroyed
        // after it.
        memory_test::ManualClock clocks;
        XMemory m(clocks.clock());
        m.setBoard(std::make_shared<memory_test::CountingBoard>());
        row.change(m);
        EXPECT_TRUE(std::all_of(m.image(), m.image() + kImageSize, [](uint8_t b) { return b == 0; })) << row.what;
        // A refusal, even one that throws, must not leave the lock held.
        EXPECT_EQ(m.lockDepth(), 0) << row.what;
    }
}

// Points the engine's writable file system at a temporary folder for each test. That path and the
// touch calibration are shared by the whole process, so TearDown puts the path back and resets the
// calibration for the tests that follow.
class ServiceStart : public ::testing::Test {
protected:
    void SetUp() override {
        _previous = engine::file::getWritableFileSystem().getPath();
        engine::file::getWritableFileSystem().setPath(_folder.path().c_str());
    }
    void TearDown() override {
        engine::file::getWritableFileSystem().setPath(_previous.c_str());
        engine::setTouchCalibration(false, 0, 1, 0, 1);
        engine::enableTouchCalibration(false);
    }
    // Call it only after SetUp, since the saves folder is derived from the writable path. EXPECT
    // is used because ASSERT cannot return from a function with a result.
    MemoryService::Setup setup(const char* chunk = "") {
        base::VekParams params;
        EXPECT_TRUE(params.runChunk(chunk));
        return MemoryService::Setup::fromParams(params);
    }
    memory_test::TempFolder _folder;
    std::string _previous;
};

TEST_F(ServiceStart, FileModeKeepsTheImageUnderSaves) {
    const MemoryService::Setup s = setup();
    EXPECT_EQ(s.savesFolder, _folder.path() + "saves/");
    XMemory m;
    MemoryService::start(s, m);
    EXPECT_TRUE(m.isInitialised());
    EXPECT_TRUE(std::filesystem::exists(_folder.path() + "saves/accounting.img"));
}

TEST_F(ServiceStart, BoardModeLeavesTheImageToTheBoard) {
    const MemoryService::Setup s = setup("keyboard_usb_zgb2 = true");
    EXPECT_TRUE(s.boardHoldsImage);
    XMemory m;
    MemoryService::start(s, m);
    EXPECT_FALSE(m.isInitialised());
    // Not even the folder may be made in this mode.
    EXPECT_FALSE(std::filesystem::exists(_folder.path() + "saves"));
}

TEST_F(ServiceStart, UnmakeableFolderIsAnError) {
    // The temporary stream closes at the end of the statement, so the file already holds the name
    // when the start tries to make the folder.
    std::ofstream(_folder.path() + "saves") << "a file, not a folder";
    XMemory m;
    EXPECT_THROW(MemoryService::start(setup(), m), std::runtime_error);
    EXPECT_FALSE(m.isInitialised());
}

TEST_F(ServiceStart, TheStoredCalibrationReachesTheEngine) {
    {
        // The inner block destroys the first memory before a second one opens the same folder.
        XMemory first;
        MemoryService::start(setup(), first);
        XMemoryLock hold(first, true);
        first.storeTouchCalibration({0.1f, 0.9f, 0.2f, 0.8f, true});
        ASSERT_TRUE(hold.unlock());
    }
    // Storing alone has not touched the engine, so what is seen below comes from the second start.
    ASSERT_FALSE(engine::getTouchCalibrationState().enabled);
    XMemory again;
    MemoryService::start(setup(), again);
    const engine::TouchCalibration& c = engine::getTouchCalibrationState();
    EXPECT_TRUE(c.enabled);
    EXPECT_TRUE(c.swapped);
    EXPECT_EQ(c.x_min, 0.1f);
    EXPECT_EQ(c.y_max, 0.8f);
}

TEST_F(ServiceStart, AnEmptyRecordLeavesTheEngineAlone) {
    // Values unlike the reset ones, so that an empty record wrongly applied would show.
    engine::setTouchCalibration(false, 0.2f, 0.7f, 0.0f, 1.0f);
    engine::enableTouchCalibration(true);
    applyTouchRecord({});
    EXPECT_EQ(engine::getTouchCalibrationState().x_min, 0.2f);
    EXPECT_TRUE(engine::getTouchCalibrationState().enabled);
}

TEST(ScreenOrientation, ReadsTheScreenFlipSetting) {
    memory_test::FreshMemory m;
    EXPECT_EQ(MemoryService::screenOrientation(*m), 0);
    {
        // The block ends the hold before the orientation is read again.
        XMemoryLock hold(*m, true);
        m->setSetting(kScreenFlipSetting, 1);
    }
    EXPECT_EQ(MemoryService::screenOrientation(*m), 1);
}

}  // namespace
