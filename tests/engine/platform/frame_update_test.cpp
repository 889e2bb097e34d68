// The engine's frame step on SDL's offscreen video driver: the main-thread
// queue drain, SDL events through the raw hooks and the raw-event
// notification to the stage's key events, quit requests, the active flag,
// window-to-stage routing, and a whole frame drawn and read back.
#include <gtest/gtest.h>

#include <vector>

#include "engine/platform/core.h"
#include "engine/platform/frame_update.h"
#include "engine/platform/key_event.h"
#include "engine/platform/raw_pointer_state.h"
#include "engine/render/gl_api.h"
#include "engine/render/post_process_tasks.h"
#include "engine/render/video_driver.h"
#include "engine/scene/actors/color_rect_sprite.h"
#include "engine/scene/stage.h"
#include "engine/scene/touch_event.h"
#include "engine_session.h"
#include "tests/support/display_required.h"

namespace engine::platform {
namespace {

using test::EngineSession;

struct KeyRecord {
    int type;
    SDL_Scancode scancode;
};

class FrameUpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!session.ok())
            VEK_SKIP_WITHOUT_DISPLAY(session.error());
        stage = new Stage(true);
        // The same size as the session's default window, so one stage unit is one pixel in the
        // read-back test.
        stage->setSize(64.0f, 48.0f);
        // Keys for the engine's window reach the stage through this process-wide instance; without
        // it they are dropped.
        Stage::setInstance(stage);
        for (int type : {int(KeyEvent::KEY_DOWN), int(KeyEvent::KEY_UP)})
            stage->addEventListener(type, EventCallback::fromFunction([this](Event* e) {
                                        auto* key = static_cast<KeyEvent*>(e);
                                        keys.push_back({e->type, key->data->keysym.scancode});
                                    }));
        getDispatcher()->addEventListener(EVENT_RAW_SDL, EventCallback::fromFunction([this](Event* e) {
                                                    rawTypes.push_back(static_cast<SDL_Event*>(e->userData)->type);
                                                }));
    }
    // Hooks are registered under the fixture's address, so one call clears whatever a test left,
    // even after a failed assertion.
    void TearDown() override { removeEventHandler(this); }

    // Declared first and therefore destroyed last: the stage reference is dropped while the engine
    // is still running.
    EngineSession session;
    intrusive_ptr<Stage> stage;
    std::vector<KeyRecord> keys;
    std::vector<Uint32> rawTypes;
};

TEST_F(FrameUpdateTest, DrainsOnlyWhatWasQueuedBeforeTheFrame) {
    std::vector<int> ran;
    ThreadMessageQueue& queue = core::getMainThreadQueue();
    queue.postFunction([&] {
        ran.push_back(1);
        // Posted while the queue is being drained, so it has to wait for the next update: `ran` is
        // {1} after the first and {1, 2} after the second. A drain that ran until the queue was
        // empty would give {1, 2} at once, and a function that reposts itself would never let the
        // frame end.
        queue.postFunction([&] { ran.push_back(2); });
    });
    EXPECT_FALSE(update());
    EXPECT_EQ(ran, (std::vector<int>{1}));
    update();
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST_F(FrameUpdateTest, KeysReachTheStage) {
    test::pushKey(true, SDL_SCANCODE_A);
    test::pushKey(false, SDL_SCANCODE_A);
    update();
    ASSERT_EQ(keys.size(), 2u);
    // Written as a number to pin the id itself: a comparison with KeyEvent::KEY_DOWN would still
    // pass if that constant changed.
    EXPECT_EQ(keys[0].type, int(0x44454B0A));
    EXPECT_EQ(keys[0].scancode, SDL_SCANCODE_A);
    EXPECT_EQ(keys[1].type, int(0x55454B0A));
    EXPECT_EQ(rawTypes, (std::vector<Uint32>{SDL_KEYDOWN, SDL_KEYUP}));
}

TEST_F(FrameUpdateTest, TwoQuitsInAFrameAndEventsAfterThemStillHandled) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    SDL_PushEvent(&quit);
    // Queued behind both quits, so it is recorded only if the event loop carries on after a quit.
    test::pushKey(true, SDL_SCANCODE_B);
    EXPECT_TRUE(update());
    EXPECT_EQ(keys.size(), 1u);
    EXPECT_FALSE(update()) << "the quit flag lives for one update";
}

TEST_F(FrameUpdateTest, RequestQuitEndsTheFrameLoop) {
    requestQuit();
    EXPECT_TRUE(update());
}

TEST_F(FrameUpdateTest, ConsumingHookHidesTheEventFromEverythingElse) {
    // Returning true consumes an event. The key release is let through, which shows that the hook
    // decides event by event.
    addEventHandler(this, [](SDL_Event& e) { return e.type == SDL_KEYDOWN || e.type == SDL_MOUSEMOTION; });
    const int32_t mouseX = getRawPointerState().mouseX;
    test::pushKey(true, SDL_SCANCODE_C);
    // An offset from the current record, so the pushed position differs from it whatever ran
    // before; a leaked event would show as mouseX + 7.
    test::pushMouseMotion(mouseX + 7, 3);
    test::pushKey(false, SDL_SCANCODE_C);
    update();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].type, int(KeyEvent::KEY_UP));
    EXPECT_EQ(rawTypes, (std::vector<Uint32>{SDL_KEYUP}));
    EXPECT_EQ(getRawPointerState().mouseX, mouseX) << "the raw pointer record is untouched";

    removeEventHandler(this);
    test::pushKey(true, SDL_SCANCODE_C);
    update();
    EXPECT_EQ(keys.size(), 2u);
}

TEST_F(FrameUpdateTest, HooksRunInOrderAndAreRemovedPerActor) {
    std::vector<int> order;
    // Used only for its address, as a second owner beside the fixture.
    int other = 0;
    addEventHandler(this, [&](SDL_Event&) { order.push_back(1); return false; });
    addEventHandler(&other, [&](SDL_Event&) { order.push_back(2); return false; });
    addEventHandler(this, [&](SDL_Event&) { order.push_back(3); return false; });
    test::pushKey(true, SDL_SCANCODE_D);
    update();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    // Drops both hooks of this owner, 1 and 3, and leaves the one registered between them.
    removeEventHandler(this);
    order.clear();
    test::pushKey(true, SDL_SCANCODE_D);
    update();
    EXPECT_EQ(order, (std::vector<int>{2}));
    // TearDown removes only the fixture's hooks, and this one refers to the local `order`, so it
    // has to go before the test returns.
    removeEventHandler(&other);
}

// Unlike a consuming hook, a listener that stops the raw event comes too late to keep the pointer
// record from changing; it only cuts off the key events.
TEST_F(FrameUpdateTest, StoppedRawEventSkipsTheKeyButTheRecordWasUpdated) {
    getDispatcher()->addEventListener(EVENT_RAW_SDL,
                                            EventCallback::fromFunction([](Event* e) { e->stopPropagation(); }));
    test::pushKey(true, SDL_SCANCODE_E);
    test::pushMouseMotion(33, 22);
    update();
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(getRawPointerState().mouseX, 33);
    EXPECT_EQ(getRawPointerState().mouseY, 22);
}

TEST_F(FrameUpdateTest, MinimiseAndRestoreSetTheActiveFlag) {
    test::pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    update();
    EXPECT_FALSE(isActive());
    test::pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    update();
    EXPECT_TRUE(isActive());
}

TEST_F(FrameUpdateTest, EventsOfAnotherWindowGoToItsStage) {
    SDL_Window* second = SDL_CreateWindow("second", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
    ASSERT_NE(second, nullptr) << SDL_GetError();
    intrusive_ptr<Stage> secondStage = new Stage;
    int secondKeys = 0;
    secondStage->addEventListener(KeyEvent::KEY_DOWN, EventCallback::fromFunction([&](Event*) { ++secondKeys; }));
    associateStageWithWindow(secondStage.get(), second);
    EXPECT_EQ(getStageOfWindow(second), secondStage.get());

    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(second);
    SDL_PushEvent(&e);
    update();
    EXPECT_EQ(secondKeys, 1);
    // The key was routed to one stage, not sent to both.
    EXPECT_TRUE(keys.empty());

    // A window id that names no window: the process-wide stage.
    e.key.windowID = 0xFFFFFF;
    SDL_PushEvent(&e);
    update();
    EXPECT_EQ(keys.size(), 1u);

    // The link is undone while the window and its stage both still exist, so it never refers to a
    // destroyed one.
    associateStageWithWindow(nullptr, second);
    EXPECT_EQ(getStageOfWindow(second), nullptr);
    SDL_DestroyWindow(second);
}

TEST_F(FrameUpdateTest, WithoutAStageKeysAreDroppedAndTheRecordStillUpdated) {
    // The fixture still holds the stage and its listeners, so a key that reached it would still be
    // recorded.
    Stage::setInstance(nullptr);
    test::pushKey(true, SDL_SCANCODE_F);
    // The position comes from the button event itself, with no motion event before it. The release
    // that follows leaves no button held down.
    test::pushMouseButton(true, SDL_BUTTON_LEFT, 5, 6);
    test::pushMouseButton(false, SDL_BUTTON_LEFT, 5, 6);
    update();
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(getRawPointerState().mouseX, 5);
}

class CountingTask : public PPTask {
public:
    // Retain and release do nothing because the task lives on the test's stack, which sets its
    // lifetime.
    void retainForPass() override {}
    void releaseAfterPass() override {}
    void runPass() override { ++runs; }
    int runs = 0;
};

TEST_F(FrameUpdateTest, BeginRenderingRunsThePostProcessTasks) {
    CountingTask task;
    addPostProcessTask(&task);
    ASSERT_TRUE(beginRendering());
    EXPECT_EQ(task.runs, 1);
    // A task runs for one frame and leaves the queue; if it stayed, the queue would point at a
    // dead stack object after the test.
    EXPECT_FALSE(isPostProcessTaskQueued(&task));
    swapDisplayBuffers();
}

TEST_F(FrameUpdateTest, UpdateClearsTheFrameCounters) {
    IVideoDriver::_stats.elements[0] = 5;
    IVideoDriver::_stats.start = 77;
    IVideoDriver::_stats.duration = 9;
    update();
    EXPECT_EQ(IVideoDriver::_stats.elements[0], 0);
    EXPECT_EQ(IVideoDriver::_stats.start, 0);
    EXPECT_EQ(IVideoDriver::_stats.duration, 9) << "the last render duration stays";
}

TEST_F(FrameUpdateTest, WholeFrameIsDrawnAndReadBack) {
    intrusive_ptr<ColorRectSprite> box = new ColorRectSprite;
    // With the size below, the box covers columns 8 to 23 and rows 4 to 15, since 8 + 16 = 24 and
    // 4 + 12 = 16 are the first ones outside. The samples sit on two opposite corners and just
    // past the left, right and bottom edges, so a shift by one pixel fails.
    box->setPosition(8.0f, 4.0f);
    box->setSize(16.0f, 12.0f);
    box->setColor(Color(0, 255, 0, 255));
    stage->addChild(box);

    update();
    stage->update();
    ASSERT_TRUE(beginRendering());
    const VectorT2<int> size = core::getDrawableSize();
    ASSERT_EQ(size, (VectorT2<int>(64, 48)));
    const Color clear(0, 0, 255, 255);
    stage->render(&clear, Rect(0, 0, size.x, size.y));

    // GL rows count from the bottom.
    auto pixel = [&](int x, int y) {
        uint8_t rgba[4] = {};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Row 4 from the top is GL row 48 - 1 - 4 = 43.
        glReadPixels(x, size.y - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        // Alpha is replaced by 255, so the comparisons cover colour only.
        return Color(rgba[0], rgba[1], rgba[2], 255);
    };
    EXPECT_EQ(pixel(8, 4), Color(0, 255, 0, 255));
    EXPECT_EQ(pixel(23, 15), Color(0, 255, 0, 255));
    EXPECT_EQ(pixel(7, 4), Color(0, 0, 255, 255));
    EXPECT_EQ(pixel(24, 15), Color(0, 0, 255, 255));
    EXPECT_EQ(pixel(8, 16), Color(0, 0, 255, 255));
    // Swapped only after the reads, because the back buffer's contents are undefined after a swap.
    swapDisplayBuffers();
}

}  // namespace
}  // namespace engine::platform
