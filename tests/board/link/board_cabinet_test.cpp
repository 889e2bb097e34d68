// The cabinet plugged into a board thread against the simulated board: key
// events on SDL's queue and the engine's key API, lamps in the outputs the
// board receives, and meter pulses taken from the accounting memory and
// committed to the board's RAM.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "board/link/board_cabinet.h"
#include "board/link/tx_board.h"
#include "board/memory/memory_layout.h"
#include "board/memory/x_memory.h"
#include "board/memory/x_memory_lock.h"
#include "engine/core/key_devices.h"
#include "engine/core/touch_calibration.h"
#include "tests/board/link/support/simulated_board.h"

namespace {

using namespace board;
using board::testing::SimulatedBoard;
using board::testing::waitFor;

constexpr uint32_t kDoorBit = 1u << 14, kHold1Bit = 1u << 4, kCreditInMeter = 1u << 12;

class CabinetOnBoard : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        if (board)
            board->stop();
        detachBoardCabinet();
        board.reset();
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }

    void start() {
        board = std::make_shared<TX_Board>(sim->setup(memory));
        cabinet = attachBoardCabinet(board);
        board->start();
    }
    void startReady() {
        start();
        ASSERT_TRUE(waitFor([&] { return board->isReady(); })) << board->status().errorMessage;
    }
    // Lets the board thread run `count` more turns.
    bool turns(uint64_t count) {
        const uint64_t until = board->turns() + count;
        return waitFor([&] { return board->turns() >= until; });
    }
    bool outputs(uint32_t bits, bool lit) {
        return waitFor([&] { return ((sim->outputWord() & bits) == bits) == lit; });
    }

    static std::vector<SDL_KeyboardEvent> keyEvents() {
        std::vector<SDL_KeyboardEvent> events;
        SDL_Event event;
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_KEYDOWN, SDL_KEYUP) == 1)
            events.push_back(event.key);
        return events;
    }
    static int scancodeOf(const SDL_KeyboardEvent& e) {
        int code;
        std::memcpy(&code, &e.keysym.scancode, sizeof code);
        return code;
    }

    XMemory memory;
    std::shared_ptr<SimulatedBoard> sim = std::make_shared<SimulatedBoard>();
    std::shared_ptr<TX_Board> board;
    std::shared_ptr<BoardCabinet> cabinet;
};

// The board thread checks the loaded image with the door as the board's own
// inputs show it, and the main thread's frame step applies the touch record
// the check handed back.
TEST_F(CabinetOnBoard, TheLoadSeesTheDoorAndItsTouchRecordReachesTheEngineAtTheFrameStep) {
    std::vector<uint8_t> stored;
    {
        XMemory maker;
        maker.checkImage();
        maker.storeTouchCalibration({0.1f, 0.9f, 0.2f, 0.8f, true});
        XMemoryLock hold(maker, false);
        stored.assign(maker.image(), maker.image() + XMemory::kImageSize);
    }
    sim->writeBank(0, 1, stored);
    sim->writeBank(1, 0, stored, false);
    sim->setInputWord(kDoorBit);
    engine::setTouchCalibration(false, 0, 1, 0, 1);
    engine::enableTouchCalibration(false);
    startReady();
    EXPECT_EQ(memory.eventLog().back().kind, 14) << "power-up with the door open";
    EXPECT_FALSE(engine::getTouchCalibrationState().enabled) << "not from the board thread";
    board->frameUpdate();
    const engine::TouchCalibration& applied = engine::getTouchCalibrationState();
    EXPECT_TRUE(applied.enabled);
    EXPECT_TRUE(applied.swapped);
    EXPECT_EQ(applied.x_max, 0.9f);
    engine::setTouchCalibration(false, 0, 1, 0, 1);
    engine::enableTouchCalibration(false);
    board->frameUpdate();
    EXPECT_FALSE(engine::getTouchCalibrationState().enabled) << "handed over once";
}

TEST_F(CabinetOnBoard, InputChangesBecomeKeyEventsOnceTheImageIsReady) {
    // The door opened before the load: remembered, never an event.
    sim->setInputWord(kDoorBit);
    startReady();
    ASSERT_TRUE(waitFor([&] { return board->inputWord() == kDoorBit; }));
    ASSERT_TRUE(turns(3));
    EXPECT_TRUE(keyEvents().empty());
    EXPECT_TRUE(engine::key_devices::keyIsPressed(1632));

    sim->setInputWord(kDoorBit | kHold1Bit | (1u << 21));
    ASSERT_TRUE(waitFor([&] { return board->inputWord() == (kDoorBit | kHold1Bit | (1u << 21)); }));
    ASSERT_TRUE(turns(2));
    sim->setInputWord(kDoorBit | (1u << 21));
    ASSERT_TRUE(waitFor([&] { return board->inputWord() == (kDoorBit | (1u << 21)); }));
    ASSERT_TRUE(turns(2));

    const auto events = keyEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(scancodeOf(events[0]), 1613);
    EXPECT_EQ(events[0].type, SDL_KEYDOWN);
    EXPECT_EQ(scancodeOf(events[1]), 1636);  // no script name, an event all the same
    EXPECT_EQ(events[1].type, SDL_KEYDOWN);
    EXPECT_EQ(scancodeOf(events[2]), 1613);
    EXPECT_EQ(events[2].type, SDL_KEYUP);
    for (const auto& e : events) {
        EXPECT_EQ(e.windowID, 0u);
        EXPECT_EQ(e.keysym.sym, scancodeOf(e) | SDLK_SCANCODE_MASK);
    }
    EXPECT_FALSE(engine::key_devices::keyIsPressed(1613));
    EXPECT_TRUE(engine::key_devices::keyIsPressed(1636));
    EXPECT_FALSE(engine::key_devices::keyIsPressed(1637)) << "the blue lamp has no input";
}

TEST_F(CabinetOnBoard, ALampRequestLightsItsBitAndLapsesTwoFramesLater) {
    startReady();
    engine::key_devices::keyLampOn(1613, 0, 0xFFFFFFFF);
    engine::key_devices::keyLampOn(1625, 0, 0xFFFFFFFF);  // ZGB2_KEY_1 has no lamp
    ASSERT_TRUE(outputs(kHold1Bit, true));
    EXPECT_EQ(sim->outputWord() & 0x000F84FF, kHold1Bit);
    board->frameUpdate();
    ASSERT_TRUE(turns(3));
    EXPECT_TRUE(sim->outputWord() & kHold1Bit) << "one frame later it is still asked for";
    board->frameUpdate();
    EXPECT_TRUE(outputs(kHold1Bit, false));
}

TEST_F(CabinetOnBoard, ABlinkingLampFollowsTheBoardsClock) {
    // Four steps a second over 0x0F0F0F0F: lit in even seconds of the SDL
    // tick, dark in odd ones. The simulated clock moves with the turns.
    startReady();
    engine::key_devices::keyLampOn(1638, 4, 0x0F0F0F0F);
    const uint32_t whiteBit = 1u << 10;
    // Packets composed before the request carry no lamp: judge from the
    // first lit one on.
    ASSERT_TRUE(outputs(whiteBit, true));
    bool sawLit = false, sawDark = false;
    ASSERT_TRUE(waitFor([&] {
        const uint32_t before = sim->fakeClock().now();
        const bool lit = sim->outputWord() & whiteBit;
        const uint32_t after = sim->fakeClock().now();
        // Only a sample whose packet was sent inside one second can be judged.
        if (before / 1000 == after / 1000 && before % 1000 > 50) {
            EXPECT_EQ(lit, (before / 1000) % 2 == 0) << before;
            (lit ? sawLit : sawDark) = true;
        }
        return sawLit && sawDark;
    }));
}

TEST_F(CabinetOnBoard, MeterPulsesTakeTheCountsAndTheFrameCommitsThem) {
    startReady();
    // Rising edges of the credit-in meter, seen on the board thread after
    // the counter driver's own slot in every tick.
    std::atomic<int> pulses{0};
    bool lit = false;
    engine::Connection watch = board->tickSignal().connect([&] {
        const bool now = board->outputWord() & kCreditInMeter;
        if (now && !lit)
            ++pulses;
        lit = now;
    });
    {
        XMemoryLock hold(memory, true);
        memory.image()[layout::kSettings.at(layout::settings::kMeterUnit)] &= ~0x07;
        layout::put<uint32_t>(memory.image(), layout::kCredit.at(layout::credit::kMeterLeftIn), 2);
    }
    ASSERT_TRUE(waitFor([&] { return pulses == 2 && !(board->outputWord() & kCreditInMeter); }));
    ASSERT_TRUE(outputs(kCreditInMeter, false));
    ASSERT_TRUE(turns(100));
    EXPECT_EQ(pulses, 2) << "two units, two pulses";
    {
        XMemoryLock hold(memory, false);
        EXPECT_EQ(layout::get<uint32_t>(memory.image(), layout::kCredit.at(layout::credit::kMeterLeftIn)), 0u);
    }
    watch.disconnect();
    const auto storedIn = [&] {
        const auto image = sim->loadableImage();
        return image ? layout::get<uint32_t>(image->data(), layout::kCredit.at(layout::credit::kMeterLeftIn)) : 99u;
    };
    EXPECT_EQ(storedIn(), 2u) << "the tick's own hold commits nothing";
    board->frameUpdate();  // the frame's commit hands the taken counts over
    EXPECT_TRUE(waitFor([&] { return storedIn() == 0; }));
}

TEST_F(CabinetOnBoard, AGoneBoardAnswersNoKeyAndTakesNoLamp) {
    sim->setInputWord(kDoorBit);
    startReady();
    ASSERT_TRUE(waitFor([&] { return engine::key_devices::keyIsPressed(1632); }));
    board->stop();
    board.reset();
    EXPECT_FALSE(cabinet->keyIsPressed(1632));
    cabinet->keyLampOn(1613, 0, 0xFFFFFFFF);
    cabinet->frame();
}

}  // namespace
