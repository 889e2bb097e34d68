// SDL video and the engine's drawing state belong to the main thread: a
// world made on a script thread's own thread has no function that touches
// them, and a main-thread world used from another thread refuses such calls.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "engine/core/core_state.h"
#include "lua/world/lua_class_registry.h"
#include "lua/world/lua_context.h"
#include "tests/support/test_world_bindings.h"

namespace {

// Runs the chunk on a thread of its own: "" when it ran, else its error.
template <class F>
std::string onOtherThread(F work) {
    // Written on the other thread and read on this one. No lock is needed, because the join below
    // comes between the two.
    std::string failure;
    std::thread thread([&] {
        // An exception that leaves a std::thread's function ends the whole process, so it is
        // turned into text here and fails just the one test.
        try {
            work();
        } catch (const std::exception& error) {
            failure = error.what();
        }
    });
    // The lambda holds work and failure by reference, so the thread must have ended before this
    // function returns.
    thread.join();
    return failure;
}

class ThreadWorlds : public testing::Test {
protected:
    void SetUp() override { engine::core::markMainThread(); }
};

TEST_F(ThreadWorlds, AWorldMadeOnAScriptThreadLeavesOutVideoAndEngineState) {
    // The world is made inside the callable, so its creation runs on the other thread as well as
    // its script.
    const std::string failure = onOtherThread([] {
        auto world = luaUnit::testing::createWorld(true, luaUnit::kThreadWorldMask);
        // A nil in a table constructor stores nothing, so next(absent) is nil exactly when every
        // name listed is unbound. One bound function is enough to fail the assert.
        world->runString(R"(
            local absent = {
                oxy.isFullscreen, oxy.toggleFullscreen, oxy.setClearColor, oxy.getClearColor,
                oxy.clipboard.hasText, oxy.clipboard.getText, oxy.clipboard.setText,
                oxy.sdl.getCurrentVideoDriver, oxy.sdl.getWindowSize, oxy.sdl.setWindowTitle,
                oxy.sdl.showMessageBox, oxy.sdl.showSimpleMessageBox, oxy.sdl.getRawTouchPosition,
                oxy.sdl.enableScreenSaver, oxy.sdl.gl.getDrawableSize,
            }
            assert(next(absent) == nil, "a main-thread function is bound")
            -- What does not touch video stays, the module layout too.
            assert(oxy.sdl.getCPUCount() >= 1 and oxy.sdl.getPlatform() == "Linux" and oxy.sdl.getSystemRAM() > 0)
            assert(oxy.utils.crc8("123456789") == 0xF4)
            assert(#string.split("a,b", ",") == 2 and math.random(3, 3) == 3)
            assert(oxy.getVersion() == 138 and oxy.getFPS() == 0)
            oxy.sleep()
            oxy.log("from a script thread")
            -- Calling a missing one is a plain Lua error for the script.
            assert(not pcall(oxy.getClearColor))
        )");
    });
    EXPECT_EQ(failure, "");
}

TEST_F(ThreadWorlds, AMainThreadWorldRefusesVideoCallsFromAnotherThread) {
    auto world = luaUnit::testing::createWorld(true, luaUnit::kMainWorldMask);
    // Shows that the functions are bound in this world, so the errors below come from the calls
    // being refused and not from calling nil.
    world->runString("assert(oxy.clipboard.getText and oxy.sdl.getWindowSize and oxy.setClearColor)");
    const engine::Color before = engine::core::getClearColor();
    // The test thread waits in the join meanwhile, so the Lua state is never used by two threads
    // at once.
    const std::string failure = onOtherThread([&] {
        // The message is compared whole: a position prefix or an argument error raised first would
        // fail the case.
        world->runString(R"(
            for _, call in ipairs({
                function() oxy.setClearColor(0x01020304) end,
                function() oxy.clipboard.getText() end,
                function() oxy.sdl.getNumVideoDisplays() end,
                function() oxy.sdl:getWindowSize() end,
            }) do
                local ok, message = pcall(call)
                assert(not ok and message == "main thread only", tostring(message))
            end
            assert(oxy.sdl.getCPUCount() >= 1)
        )");
    });
    EXPECT_EQ(failure, "");
    // pcall would hide a call that set the colour and raised afterwards; comparing with the colour
    // read before shows that nothing was changed.
    EXPECT_EQ(engine::core::getClearColor(), before);
}

}  // namespace
