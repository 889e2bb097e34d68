// The USB key panel against a simulated panel: key words (active low) to key
// events and the pressed state, lamp words with their blink patterns on an
// injected tick and their lifetime in frames, transfer failures, the panel
// unplugged and plugged again, and the panel in the key API.
#include "devices/keypanel/usb_key_thread.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "devices/keypanel/global_key_panel.h"
#include "engine/core/key_devices.h"
#include "tests/devices/result_wait.h"
#include "tests/devices/simulated_key_panel.h"

namespace devices {
namespace {

using testing::PanelState;
using testing::SimulatedKeyPanel;

using testing::eventually;

// The panel's worker can call the sink while the test body reads the list, so each access takes
// the mutex.
struct KeyEvents {
    std::mutex mutex;
    std::vector<std::pair<int, bool>> events;
    // The returned function holds a pointer to this object, so the object must outlive the panel
    // that calls it.
    UsbKeyThread::KeyEvent sink() {
        return [this](int code, bool down) {
            std::lock_guard<std::mutex> lock(mutex);
            events.emplace_back(code, down);
        };
    }
    std::vector<std::pair<int, bool>> taken() {
        std::lock_guard<std::mutex> lock(mutex);
        // Reading and emptying happen under one lock, so no event falls between them and each call
        // gives just what came since the last.
        return std::exchange(events, {});
    }
    size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return events.size();
    }
};

// The panel is declared last and so destroyed first: its callbacks use tick and keys, which must
// still exist when it goes.
struct PanelFixture : ::testing::Test {
    std::shared_ptr<PanelState> state = std::make_shared<PanelState>();
    std::atomic<uint32_t> tick{0};
    KeyEvents keys;
    std::unique_ptr<UsbKeyThread> panel;

    void start() {
        panel = std::make_unique<UsbKeyThread>(std::make_unique<SimulatedKeyPanel>(state), [this] { return tick.load(); },
                                               keys.sink());
        // The tests change the simulated panel at once, so the start waits until the worker has it
        // open. If the wait fails, the assertion leaves only this method.
        ASSERT_TRUE(eventually([&] { return panel->isConnected(); }));
    }
    void SetUp() override { start(); }
    void TearDown() override { panel.reset(); }
    // Until the worker has sent this many more lamp words.
    void cycles(size_t n) {
        // The count is taken after the caller's change. The next word may have been made before
        // that change, but the one after it was not, so callers that check the word sent wait for
        // two: with 7 words sent, cycles(2) returns at 9.
        size_t from;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            from = state->lampWords.size();
        }
        ASSERT_TRUE(eventually([&] {
            std::lock_guard<std::mutex> lock(state->mutex);
            return state->lampWords.size() >= from + n;
        }));
    }
};

using UsbKeyPanel = PanelFixture;

TEST_F(UsbKeyPanel, AHeldButtonReadsZeroAndComesAsKeyDownThenKeyUp) {
    // Active low: the complement of bit 14 cut to 16 bits is 0xBFFF, one zero among ones, so only
    // that button is held.
    state->hold(static_cast<uint16_t>(~(1u << 14)));
    ASSERT_TRUE(eventually([&] { return panel->keyIsPressed(1519); }));
    // The list is read as soon as the pressed state shows, with no wait of its own, so the event
    // has to be delivered no later than the state.
    EXPECT_EQ(keys.taken(), (std::vector<std::pair<int, bool>>{{1519, true}}));
    EXPECT_FALSE(panel->keyIsPressed(1520));
    EXPECT_FALSE(panel->keyIsPressed(1600));
    state->hold(0xFFFF);
    ASSERT_TRUE(eventually([&] { return !panel->keyIsPressed(1519); }));
    EXPECT_EQ(keys.taken(), (std::vector<std::pair<int, bool>>{{1519, false}}));
}

TEST_F(UsbKeyPanel, EveryInputBitHasItsCodeAndTheUnusedOnesComeAsCodeZero) {
    // All sixteen bits are listed: twelve with the codes 1513 to 1524 in no regular order, and
    // bits 1, 3, 4 and 5 with code 0.
    const std::pair<int, int> bitCodes[] = {{2, 1513}, {6, 1514}, {8, 1515}, {9, 1516}, {10, 1517}, {7, 1518},
                                            {14, 1519}, {13, 1520}, {11, 1521}, {0, 1522}, {12, 1523}, {15, 1524},
                                            {1, 0},     {3, 0},     {4, 0},     {5, 0}};
    for (const auto& [bit, code] : bitCodes) {
        state->hold(static_cast<uint16_t>(~(1u << bit)));
        // The wait is on the event count, not on the pressed state, because code 0 names no key
        // that could be asked for.
        ASSERT_TRUE(eventually([&] { return keys.count() == 1; })) << bit;
        EXPECT_EQ(keys.taken(), (std::vector<std::pair<int, bool>>{{code, true}})) << bit;
        if (code)
            EXPECT_TRUE(panel->keyIsPressed(code));
        state->hold(0xFFFF);
        // The release must arrive and be taken out before the next bit, or the next round would
        // start with a count of 1.
        ASSERT_TRUE(eventually([&] { return keys.count() == 1; })) << bit;
        keys.taken();
    }
}

TEST_F(UsbKeyPanel, AReportShorterThanThreeBytesChangesNothing) {
    {
        // Size and word change under one lock, so the worker cannot see the zero word in a report
        // of full size. Read as keys, that word would be all sixteen buttons held.
        std::lock_guard<std::mutex> lock(state->mutex);
        state->reportSize = 2;
        state->keyWord = 0;
    }
    // Nothing is expected to happen, so there is no event to wait for; five more lamp words give
    // the worker the time to act wrongly.
    cycles(5);
    EXPECT_EQ(keys.count(), 0u);
    EXPECT_FALSE(panel->keyIsPressed(1513));
}

TEST_F(UsbKeyPanel, ALampLitInOneFrameGoesDarkAtTheSecondUpdate) {
    // Rate 0 with a full pattern is steady light. Code 1513 has lamp bit 11, which is unrelated to
    // its input bit 2, and 1600 adds no bit to the word.
    panel->keyLampOn(1513, 0, 0xFFFFFFFF);
    panel->keyLampOn(1600, 0, 0xFFFFFFFF);
    EXPECT_EQ(panel->lampWord(0), 1u << 11);
    cycles(2);
    EXPECT_EQ(state->lastLamps(), 1u << 11) << "the panel is sent the word";
    // One update ends the frame in which the lamp was lit and leaves it on; a second without a new
    // keyLampOn darkens it. A lamp therefore has to be lit again in each frame to stay on.
    panel->update();
    EXPECT_EQ(panel->lampWord(0), 1u << 11);
    panel->update();
    EXPECT_EQ(panel->lampWord(0), 0u);
    cycles(2);
    EXPECT_EQ(state->lastLamps(), 0u);
}

struct BlinkCase {
    uint16_t rate;
    uint32_t pattern;
    uint32_t tick;
    bool lit;
};

class UsbKeyBlink : public PanelFixture, public ::testing::WithParamInterface<BlinkCase> {};

TEST_P(UsbKeyBlink, ThePatternStepsAtItsRateOnTheTick) {
    panel->keyLampOn(1519, GetParam().rate, GetParam().pattern);
    // Asked directly, the word depends on the tick passed in; the lines below check the same tick
    // through the worker and the injected clock. Code 1519 has lamp bit 0, hence 1 or 0.
    EXPECT_EQ(panel->lampWord(GetParam().tick), GetParam().lit ? 1u : 0u);
    tick = GetParam().tick;
    cycles(2);
    EXPECT_EQ(state->lastLamps(), GetParam().lit ? 1u : 0u);
}

// The cases fit a step of tick * rate / 1000, taken modulo 32 as the pattern bit to show, lowest
// first. At rate 4, tick 999 gives step 3 (lit) and 1000 gives step 4 (dark); at rate 1, tick
// 32000 wraps to bit 0. Rate 0 is lit even with an empty pattern. In the last case the product
// 4294967000 is just below 2^32, and the step falls on bit 23, which is dark.
INSTANTIATE_TEST_SUITE_P(Patterns, UsbKeyBlink,
                         ::testing::Values(BlinkCase{0, 0, 12345, true}, BlinkCase{5, 0, 0, false},
                                           BlinkCase{4, 0x0F0F0F0F, 0, true}, BlinkCase{4, 0x0F0F0F0F, 999, true},
                                           BlinkCase{4, 0x0F0F0F0F, 1000, false},
                                           BlinkCase{4, 0x0F0F0F0F, 2000, true},
                                           BlinkCase{1, 0x80000000, 31000, true},
                                           BlinkCase{1, 0x80000000, 32000, false},
                                           BlinkCase{1000, 0x2, 4294967, false}));

TEST_F(UsbKeyPanel, ATimeOutClearsTheHaltAndKeepsThePanel) {
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->failNextWith = LIBUSB_ERROR_TIMEOUT;
    }
    ASSERT_TRUE(eventually([&] {
        std::lock_guard<std::mutex> lock(state->mutex);
        return state->clearedHalts == 1;
    }));
    // Two more words show that transfers go on after the halt was cleared, on the same connection.
    cycles(2);
    EXPECT_TRUE(panel->isConnected());
}

TEST_F(UsbKeyPanel, AnUnpluggedPanelReleasesItsKeysAndIsLookedForAboutOnceASecond) {
    state->hold(static_cast<uint16_t>(~(1u << 2)));
    ASSERT_TRUE(eventually([&] { return panel->keyIsPressed(1513); }));
    keys.taken();
    state->plug(false);
    ASSERT_TRUE(eventually([&] { return !panel->isConnected(); }));
    // Checked without a wait: by the time the panel reports itself gone, its keys must be released
    // and the key-up delivered.
    EXPECT_FALSE(panel->keyIsPressed(1513));
    EXPECT_EQ(keys.taken(), (std::vector<std::pair<int, bool>>{{1513, false}}));
    int opens;
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        opens = state->opens;
    }
    // At about one look a second, 300 ms can hold one attempt at most; a worker that tried on each
    // pass would make many.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    {
        std::lock_guard<std::mutex> lock(state->mutex);
        EXPECT_LE(state->opens - opens, 1);
    }
    state->plug(true);
    // The next look may be a second away, so this wait has a limit of its own. The button was held
    // all along, and the new connection reports it as pressed again.
    ASSERT_TRUE(eventually([&] { return panel->isConnected(); }, 2500));
    ASSERT_TRUE(eventually([&] { return panel->keyIsPressed(1513); }));
}

TEST_F(UsbKeyPanel, DroppingThePanelReleasesHeldKeys) {
    state->hold(static_cast<uint16_t>(~(1u << 15)));
    ASSERT_TRUE(eventually([&] { return panel->keyIsPressed(1524); }));
    keys.taken();
    // The events are read right after this with no wait, so the destructor itself must have sent
    // the release before it returns.
    panel.reset();
    EXPECT_EQ(keys.taken(), (std::vector<std::pair<int, bool>>{{1524, false}}));
    EXPECT_FALSE(state->claimed);
}

TEST(UsbKeyPanelEvents, ButtonsReachSdlsQueueAsCabinetKeyEvents) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    // Removes what is already queued, so that the count of two below holds.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    auto state = std::make_shared<PanelState>();
    // Bit 13 is held before the panel exists, so the first report read already makes the key-down.
    state->keyWord = static_cast<uint16_t>(~(1u << 13));
    {
        // With neither tick nor sink given, the events go to SDL's queue. The end of this block
        // destroys the panel and so makes the key-up.
        UsbKeyThread panel(std::make_unique<SimulatedKeyPanel>(state));
        ASSERT_TRUE(eventually([&] { return panel.keyIsPressed(1520); }));
    }
    std::vector<SDL_KeyboardEvent> events;
    SDL_Event event;
    // The queue is emptied into the vector before SDL's event subsystem is shut down, and the
    // checks run on the copies.
    while (SDL_PollEvent(&event))
        if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP)
            events.push_back(event.key);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, uint32_t(SDL_KEYDOWN));
    EXPECT_EQ(events[0].state, SDL_PRESSED);
    int scancode = 0;
    std::memcpy(&scancode, &events[0].keysym.scancode, sizeof scancode);
    EXPECT_EQ(scancode, 1520) << "cabinet codes lie beyond SDL's scancodes";
    EXPECT_EQ(events[0].keysym.sym, 1520 | SDLK_SCANCODE_MASK);
    EXPECT_EQ(events[0].windowID, 0u);
    EXPECT_EQ(events[1].type, uint32_t(SDL_KEYUP)) << "released when the panel is dropped";
}

TEST(GlobalKeyPanel, ThePanelAnswersTheKeyApiWhileItExists) {
    auto state = std::make_shared<PanelState>();
    state->keyWord = static_cast<uint16_t>(~(1u << 14));
    // The sink that does nothing keeps this panel's events out of SDL's queue.
    createGlobalUsbKeyThread(std::make_shared<UsbKeyThread>(std::make_unique<SimulatedKeyPanel>(state), nullptr,
                                                            [](int, bool) {}));
    ASSERT_TRUE(eventually([] { return engine::key_devices::keyIsPressed(1519); }));
    engine::key_devices::keyLampOn(1524, 0, 0xFFFFFFFF);
    EXPECT_EQ(globalUsbKeyThread()->lampWord(0), 1u << 14);
    releaseGlobalUsbKeyThread();
    EXPECT_EQ(globalUsbKeyThread(), nullptr);
    // The simulated button is still held; the answer is false because no panel is left to ask.
    EXPECT_FALSE(engine::key_devices::keyIsPressed(1519));
}

}  // namespace
}  // namespace devices
