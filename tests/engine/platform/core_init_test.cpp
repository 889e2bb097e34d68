// Start-up and release of the engine core on SDL's offscreen video driver:
// the window and context from the descriptor, the process-wide drawing
// objects, the core events, the input switches, reset / restore, and a
// second start-up in the same process.
#include <gtest/gtest.h>

#include <vector>

#include "engine/fs/file.h"
#include "engine/platform/core.h"
#include "engine/platform/frame_update.h"
#include "engine/platform/system_files.h"
#include "engine/render/std_renderer.h"
#include "engine/render/video_driver.h"
#include "engine/res/resource_type_registry.h"
#include "engine/scene/draw/material.h"
#include "engine/scene/event.h"
#include "engine/scene/stage.h"
#include "engine/tasks/main_thread_link.h"
#include "engine_session.h"

namespace engine::platform {
namespace {

using test::EngineSession;

// The options are built by InitOptions itself and passed in explicitly, because its built-in
// values are what is tested. The size is checked twice: on the real SDL window and in the options
// kept after start-up.
TEST(CoreInit, DefaultDescriptorGivesTheDocumentedWindow) {
    InitOptions defaults;
    EngineSession session(defaults);
    ASSERT_TRUE(session.ok()) << session.error();

    int w = 0, h = 0;
    SDL_GetWindowSize(getWindow(), &w, &h);
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 640);
    const InitOptions& kept = getInitOptions();
    EXPECT_EQ(kept.windowWidth, 960);
    EXPECT_EQ(kept.windowHeight, 640);

    // What the context got (the offscreen driver draws into a single pbuffer,
    // so double buffering cannot be read back).
    int red = 0, depth = -1;
    // GL size attributes are minimums, so red may come back larger than 8. Depth starts at -1 so
    // that the expected 0 must have been written by the query and cannot be left over from the
    // declaration.
    SDL_GL_GetAttribute(SDL_GL_RED_SIZE, &red);
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    EXPECT_GE(red, 8);
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(core::getDrawableSize(), (VectorT2<int>(960, 640)));
}

// The inner block bounds the session's life: checks inside it see the running engine, those after
// its closing brace see the state once the session has been destroyed.
TEST(CoreInit, StartUpCreatesTheDrawingObjectsAndReleaseRemovesThem) {
    {
        EngineSession session;
        ASSERT_TRUE(session.ok()) << session.error();
        EXPECT_TRUE(isInitialized());
        EXPECT_NE(getWindow(), nullptr);
        EXPECT_NE(getGLContext(), nullptr);
        EXPECT_NE(IVideoDriver::instance(), nullptr);
        EXPECT_NE(STDRenderer::instance(), nullptr);
        ASSERT_NE(Material::getStandard(), nullptr);
        EXPECT_EQ(Material::getStandard()->getRenderer(), STDRenderer::instance());
        EXPECT_TRUE(isRendererReady());
        EXPECT_TRUE(core::isMainThread());
        // Addresses are compared, so background tasks must post to the very queue the core drains,
        // not to another one. After the release the link is null again.
        EXPECT_EQ(tasks::mainThreadQueue(), &core::getMainThreadQueue());
        EXPECT_TRUE(areSystemFilesMounted());
        // Looking up one real file shows that the mount serves content, beyond the flag checked
        // above. The same path must stop resolving after the release.
        EXPECT_TRUE(file::exists("system/pp_blit_fs.glsl"));
        EXPECT_TRUE(isActive());
    }
    EXPECT_FALSE(isInitialized());
    EXPECT_EQ(getWindow(), nullptr);
    EXPECT_EQ(getGLContext(), nullptr);
    EXPECT_EQ(IVideoDriver::instance(), nullptr);
    EXPECT_EQ(STDRenderer::instance(), nullptr);
    EXPECT_EQ(Material::getStandard(), nullptr);
    EXPECT_FALSE(isRendererReady());
    EXPECT_FALSE(areSystemFilesMounted());
    EXPECT_FALSE(file::exists("system/pp_blit_fs.glsl"));
    EXPECT_FALSE(getDispatcher());
    EXPECT_EQ(tasks::mainThreadQueue(), nullptr);
}

// A task's end posted after the host's last drain (a transfer ending as its
// worker stops) still runs at the release, so its task is freed; a callback
// that keeps posting itself is cut short and the release still ends.
TEST(CoreInit, ReleaseRunsWhatIsStillPostedToTheMainQueue) {
    // The callbacks run while the session is being destroyed and write through references or a
    // pointer to these variables, so the variables must be declared outside the block.
    bool ran = false;
    bool chained = false;
    int reposts = 0;
    {
        EngineSession session;
        ASSERT_TRUE(session.ok()) << session.error();
        ThreadMessageQueue& queue = core::getMainThreadQueue();
        // The inner callback is posted only while the outer one runs. A release that ran just the
        // messages present at its start would leave chained false.
        queue.postFunction([&] {
            ran = true;
            core::getMainThreadQueue().postFunction([&] { chained = true; });
        });
        // A lambda cannot name itself, hence the static function. Each run counts once and posts
        // one successor, so this chain never empties the queue by itself. The pointer is captured
        // by value, as the count parameter is gone when the successor runs.
        struct Repost {
            static void again(int* count) {
                ++*count;
                core::getMainThreadQueue().postFunction([count] { again(count); });
            }
        };
        queue.postFunction([&] { Repost::again(&reposts); });
    }
    EXPECT_TRUE(ran);
    EXPECT_TRUE(chained);
    // More than ten runs show that the release keeps going through reposts for a while, without
    // fixing the exact limit. The empty queue below shows that the last successor was dropped;
    // left there, it would point to a dead local.
    EXPECT_GT(reposts, 10);
    EXPECT_TRUE(core::getMainThreadQueue().empty());
}

TEST(CoreInit, ResourceElementTypesLiveWithTheEngine) {
    const char* names[] = {"atlas", "buffer", "font", "bmfc_font", "sdfont", "starling"};
    {
        EngineSession session;
        ASSERT_TRUE(session.ok()) << session.error();
        for (const char* name : names)
            EXPECT_NE(resource_types::find(name), nullptr) << name;
    }
    for (const char* name : names)
        EXPECT_EQ(resource_types::find(name), nullptr) << name;
}

// The second round fails if the first release leaves something behind that blocks a new start.
// Each round also draws and presents a frame, so the new context and renderer have to work, not
// just exist.
TEST(CoreInit, StartsTwiceInOneProcess) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EngineSession session;
        ASSERT_TRUE(session.ok()) << session.error();
        ASSERT_TRUE(beginRendering());
        // This local is declared after the session and so is destroyed before it. The process-wide
        // reference set below then still holds the stage when the release begins.
        intrusive_ptr<Stage> stage = new Stage(true);
        Stage::setInstance(stage);
        const VectorT2<int> size = core::getDrawableSize();
        const Color clear(0, 0, 255, 255);
        stage->render(&clear, Rect(0, 0, size.x, size.y));
        swapDisplayBuffers();
    }
    EXPECT_FALSE(Stage::instance()) << "release drops the process-wide stage";
}

TEST(CoreInit, CoreEventsFrameTheEngineLife) {
    // The dispatcher must exist before the session does, because the window-creating event is sent
    // during start-up and a listener added later would miss it.
    initMainThread();
    std::vector<int> seen;
    intrusive_ptr<EventDispatcher> dispatcher = getDispatcher();
    ASSERT_TRUE(dispatcher);
    // Both flags start at the opposite of the expected value, so a listener that is never called
    // fails the test.
    bool windowExistedAtCreating = true;
    bool driverExistedAtRelease = false;
    dispatcher->addEventListener(EVENT_WINDOW_CREATING, EventCallback::fromFunction([&](Event* e) {
        seen.push_back(e->type);
        windowExistedAtCreating = getWindow() != nullptr;
        EXPECT_EQ(e->phase, Event::kPhaseTarget);
        EXPECT_FALSE(e->bubbles);
    }));
    dispatcher->addEventListener(EVENT_ENGINE_RELEASE, EventCallback::fromFunction([&](Event* e) {
        seen.push_back(e->type);
        driverExistedAtRelease = IVideoDriver::instance() != nullptr;
    }));
    {
        EngineSession session;
        ASSERT_TRUE(session.ok()) << session.error();
        EXPECT_EQ(getDispatcher(), dispatcher) << "init keeps the dispatcher made before it";
    }
    // Comparing the whole list checks the order and also that each of the two events arrived
    // exactly once.
    EXPECT_EQ(seen, (std::vector<int>{EVENT_WINDOW_CREATING, EVENT_ENGINE_RELEASE}));
    EXPECT_FALSE(windowExistedAtCreating);
    EXPECT_TRUE(driverExistedAtRelease);
    EXPECT_EQ(EVENT_WINDOW_CREATING, int(0x5750630A));
    EXPECT_EQ(EVENT_RAW_SDL, int(0x7953630A));
    EXPECT_EQ(EVENT_ENGINE_RELEASE, int(0x7845630A));
}

TEST(CoreInit, InputSwitchesFollowTheDescriptor) {
    struct Case {
        int8_t useTouch;
        int8_t useMouse;
        bool touch;
        bool mouse;
    };
    // In these rows -1 leaves touch off and mouse on. The row {-1, 0} ends with neither, so
    // switching the mouse off does not turn touch on in its place.
    const Case cases[] = {
        {-1, -1, false, true},
        {1, -1, true, true},
        {-1, 0, false, false},
        {1, 0, true, false},
        {0, 1, false, true},
    };
    for (const Case& c : cases) {
        // Without the casts, int8_t would be streamed as a character instead of a number.
        SCOPED_TRACE(testing::Message() << int(c.useTouch) << " " << int(c.useMouse));
        InitOptions options = EngineSession::defaultOptions();
        options.useTouchAPI = c.useTouch;
        options.useMouseAPI = c.useMouse;
        EngineSession session(options);
        ASSERT_TRUE(session.ok()) << session.error();
        EXPECT_EQ(isTouchApi(), c.touch);
        EXPECT_EQ(isMouseApi(), c.mouse);
    }
}

TEST(CoreInit, SecondInitWithoutReleaseIsRefused) {
    EngineSession session;
    ASSERT_TRUE(session.ok()) << session.error();
    // Keeping the pointer lets the test tell the original window from a replacement made by the
    // refused call.
    SDL_Window* window = getWindow();
    std::string error;
    EXPECT_FALSE(init(nullptr, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(getWindow(), window) << "the running engine is left as it is";
    EXPECT_TRUE(isRendererReady());
}

TEST(CoreInit, ResetDropsTheRendererAndRestoreBringsItBack) {
    EngineSession session;
    ASSERT_TRUE(session.ok()) << session.error();
    testing::internal::CaptureStdout();
    reset();
    const std::string resetLog = testing::internal::GetCapturedStdout();
    EXPECT_NE(resetLog.find("reset()"), std::string::npos);
    EXPECT_NE(resetLog.find("reset() done"), std::string::npos);
    EXPECT_FALSE(isRendererReady());

    // 1234 is a marker: a refused frame must return before it writes the start value.
    IVideoDriver::_stats.start = 1234;
    EXPECT_FALSE(beginRendering());
    EXPECT_EQ(IVideoDriver::_stats.start, 1234) << "the statistics stay untouched";

    testing::internal::CaptureStdout();
    restore();
    const std::string restoreLog = testing::internal::GetCapturedStdout();
    EXPECT_NE(restoreLog.find("restore() done"), std::string::npos);
    EXPECT_TRUE(isRendererReady());
    EXPECT_TRUE(beginRendering());
}

TEST(CoreInit, StageEventsRunResetAndRestore) {
    EngineSession session;
    ASSERT_TRUE(session.ok()) << session.error();
    // This stage is not passed to setInstance, yet its events must still reach the core's reset
    // and restore.
    intrusive_ptr<Stage> stage = new Stage(true);
    Event deactivate(event_ids::STAGE_DEACTIVATE);
    stage->dispatchEvent(&deactivate);
    EXPECT_FALSE(isRendererReady());
    Event activate(event_ids::STAGE_ACTIVATE);
    stage->dispatchEvent(&activate);
    EXPECT_TRUE(isRendererReady());
}

TEST(CoreInit, SwapBeforeInitDoesNothing) {
    // Guards the precondition: a context left by an earlier test would make the calls below prove
    // nothing.
    ASSERT_EQ(getGLContext(), nullptr);
    swapDisplayBuffers();
    EXPECT_FALSE(beginRendering());
}

TEST(CoreInit, PlatformServiceAnswers) {
    EXPECT_EQ(getPackage(), "unknown");
    EXPECT_EQ(getDeviceName(), "");
    // Four different numbers make any write to the rectangle visible; when the answer is false,
    // the caller's values must survive.
    Rect area(1, 2, 3, 4);
    EXPECT_FALSE(getSafeArea(&area));
    EXPECT_EQ(area, Rect(1, 2, 3, 4));
}

TEST(CoreInit, DisplaySizeIsTheUsableAreaOfTheWindowsDisplay) {
    EngineSession session;
    ASSERT_TRUE(session.ok()) << session.error();
    // The expected size is asked from SDL for the display that holds the window, so the test does
    // not depend on one machine's screen. Only width and height count, not the area's position.
    SDL_Rect usable{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(getWindow()), &usable), 0);
    EXPECT_EQ(getDisplaySize(), (VectorT2<int>(usable.w, usable.h)));
}

}  // namespace
}  // namespace engine::platform
