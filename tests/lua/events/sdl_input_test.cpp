// Key and pointer input pushed through SDL and the engine's frame update
// reaches Lua listeners on the stage as KeyEvent and TouchEvent objects.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <string>

#include "engine/platform/core.h"
#include "engine/platform/frame_update.h"
#include "tests/lua/events/world_helpers.h"

namespace {

using events_test::eval;

// Input events are put on SDL's own queue, one engine update delivers them, and Lua listeners on
// the stage write what they receive to a log that the test then reads back. The stage and the log
// are Lua globals, so that separate eval() calls share them. SDL is started before the world is
// made, and the world is released before SDL_Quit().
class SdlInput : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
        engine::platform::initMainThread();
        world = events_test::makeWorld();
        ASSERT_EQ(eval(*world, "stage = test.stage() log = {} return 1"), "1");
    }
    void TearDown() override {
        world.reset();
        SDL_Quit();
    }

    static void pushKey(SDL_EventType type, int scancode, int sym, uint16_t mod) {
        // Zeroed, so the fields not set here hold no stray values.
        SDL_Event event{};
        event.type = type;
        event.key.type = type;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        std::memcpy(&event.key.keysym.scancode, &scancode, sizeof scancode);
        event.key.keysym.sym = sym;
        event.key.keysym.mod = mod;
        // SDL_PushEvent returns 1 only when the event was queued; 0 means a filter dropped it. A
        // failed ASSERT leaves this helper but not the calling test.
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    std::shared_ptr<luaUnit::LuaContext> world;
};

TEST_F(SdlInput, KeyEventsReachTheStagesListeners) {
    ASSERT_EQ(eval(*world, "local function note(_, e) "
                           "  log[#log + 1] = string.format('%d %d %d %d %s', e:getType(), e:getState(), "
                           "    e:getScanCode(), e:getSym(), tostring(e:getMod():isShift())) end "
                           "stage:addEvent(0x44454B0A, note) stage:addEvent(0x55454B0A, note) return 1"),
              "1");
    pushKey(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT);
    pushKey(SDL_KEYUP, SDL_SCANCODE_A, SDLK_a, 0);
    // A cabinet key as the USB key panel sends it.
    pushKey(SDL_KEYDOWN, 1519, 1519 | 0x40000000, 0);
    // One update drains all three queued events, in the order they were pushed.
    engine::platform::update();
    // 768 and 769 are SDL_KEYDOWN and SDL_KEYUP, 4 and 97 the scan code and key symbol of A. The
    // last symbol is 1519 + 0x40000000 = 1073743343.
    EXPECT_EQ(eval(*world, "return table.concat(log, '; ')"),
              "768 1 4 97 true; 769 0 4 97 false; 768 1 1519 1073743343 false");
}

TEST_F(SdlInput, WheelEventsReachTheStageAsTouchEvents) {
    ASSERT_EQ(eval(*world, "local function note(_, e) "
                           "  log[#log + 1] = string.format('%s %s', e:getType() == oxy.TouchEvent.WHEEL_UP and 'up' "
                           "    or 'down', tostring(e.getPosition ~= nil)) end "
                           "stage:addEvent(oxy.TouchEvent.WHEEL_UP, note) stage:addEvent(oxy.TouchEvent.WHEEL_DOWN, note) "
                           "return 1"),
              "1");
    // A positive wheel y is a turn up, a negative one a turn down.
    for (int y : {1, -1}) {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.type = SDL_MOUSEWHEEL;
        event.wheel.y = y;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    engine::platform::update();
    const std::string log = eval(*world, "return table.concat(log, '; ')");
    // Searches the log instead of comparing it whole, so extra entries do no harm. "true" shows
    // that the object has getPosition.
    EXPECT_NE(log.find("up true"), std::string::npos) << log;
    EXPECT_NE(log.find("down true"), std::string::npos) << log;
}

}  // namespace
