// The test binding "test" (main worlds) and the fakes behind it.
#include "tests/lua/events/events_test_kit.h"

#include <SDL2/SDL_events.h>

#include <array>
#include <cstring>

#include "engine/core/keyboard.h"
#include "engine/core/timer.h"
#include "engine/platform/key_event.h"
#include "engine/scene/actor.h"
#include "engine/scene/stage.h"
#include "engine/scene/touch_event.h"
#include "engine/scene/tween.h"
#include "engine/scene/tweens_holder.h"
#include "lua/events/event_dispatcher_lua.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/base_lua_class.h"
#include "lua/world/lua_class_registry.h"
#include "lua/world/lua_context.h"
#include "lua/world/host_bindings.h"
#include "tests/support/actor_frame.h"

namespace events_test {
namespace {

// Scripts drive the engine through a Lua module named "test", while the values the engine reads
// come from the globals below: a key-state array, two clock values and two cabinet devices. init()
// hooks these globals into the engine, clears the keys and devices, then binds the module;
// teardown() takes the devices and the stage away again. The globals belong to the process, not to
// one world, so worlds alive together share them. init() leaves both clock values alone, which
// lets a test set them before it makes its world.
std::array<uint8_t, 512> gKeys{};
int32_t gEngineTime = 0;
uint32_t gTicks = 0;

// Hands out the live array and not a copy, so a later setKeyHeld() shows through a pointer fetched
// earlier. A null length is allowed and skipped.
const uint8_t* fakeKeys(int* length) {
    if (length)
        *length = static_cast<int>(gKeys.size());
    return gKeys.data();
}

std::shared_ptr<FakeCabinet> gPanel;
std::shared_ptr<FakeCabinet> gBoard;

// Returns the global pointer by reference so that "connect" can replace the device through it.
// Every name other than "panel" selects the board.
std::shared_ptr<FakeCabinet>& device(const std::string& which) { return which == "panel" ? gPanel : gBoard; }

// Creates the stage on first use. teardown() clears the singleton, so the next call builds a fresh
// one without the earlier listeners. The raw pointer returned holds no reference.
engine::Stage* testStage() {
    if (!engine::Stage::instance())
        engine::Stage::setInstance(new engine::Stage());
    return engine::Stage::instance().get();
}

// The position is set to twice the point given to the constructor, so a listener can tell the two
// apart: x = 3, y = 4 gives (6, 8). Pressure, button and index are fixed values for tests to
// compare with.
void dispatchTouch(engine::Actor* actor, int type, float x, float y) {
    engine::TouchEvent event(type, false, engine::Vector2(x, y));
    event.position = engine::Vector2(x * 2, y * 2);
    event.pressure = 0.5f;
    event.mouseButton = 3;
    event.index = 2;
    actor->dispatchEvent(&event);
}

// The engine's way of sending a key: one KeyEvent on the stage per SDL key event.
void pressKey(int scancode, bool down, int mod, int repeat, int sym) {
    // Value-initialised, so the fields not set below read as zero.
    SDL_KeyboardEvent key{};
    key.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    key.state = down ? SDL_PRESSED : SDL_RELEASED;
    // Narrowed to eight bits: a repeat of 256 would arrive as 0.
    key.repeat = static_cast<uint8_t>(repeat);
    // Cabinet codes lie beyond SDL's enumeration: stored as the integer they are.
    std::memcpy(&key.keysym.scancode, &scancode, sizeof scancode);
    key.keysym.sym = sym;
    key.keysym.mod = static_cast<uint16_t>(mod);
    using engine::platform::KeyEvent;
    // The event is given the address of the local key, so both must live until the dispatch has
    // returned.
    KeyEvent event(down ? KeyEvent::KEY_DOWN : KeyEvent::KEY_UP, &key);
    event.phase = engine::Event::kPhaseTarget;
    // Holds a reference during the dispatch, so the stage survives even if a listener causes the
    // singleton to be replaced.
    engine::intrusive_ptr<engine::Stage> stage(testStage());
    stage->dispatchEvent(&event);
}

// The callback does nothing: what counts is that a native listener is present on the dispatcher.
// The value from addEventListener() is passed back to the script.
int engineListener(engine::EventDispatcher* dispatcher, int type) {
    return dispatcher->addEventListener(type, engine::EventCallback(nullptr, [](void*, engine::Event*) {}));
}

}  // namespace

// at() throws std::out_of_range for codes outside 0 to 511. A negative code becomes a huge size_t
// and throws too, and so does a cabinet code such as 1513, which belongs to a FakeCabinet.
void setKeyHeld(int scancode, bool held) { gKeys.at(static_cast<size_t>(scancode)) = held ? 1 : 0; }
void useFakeKeyboard() { engine::keyboard::setStateSource(&fakeKeys); }
void setEngineTime(int32_t ms) { gEngineTime = ms; }
void setTicks(uint32_t ms) { gTicks = ms; }
void useFakeTimerClocks() {
    // The lambdas read the globals at each call, so a new setEngineTime() or setTicks() value
    // takes effect without installing the clocks again.
    engine::LuaTimer::setClocks([] { return gEngineTime; }, [] { return gTicks; });
}

class EventsTestKit : public luaUnit::BaseLuaClass {
public:
    void init() override {
        useFakeKeyboard();
        gKeys.fill(0);
        useFakeTimerClocks();
        gPanel.reset();
        gBoard.reset();
        // Start with no cabinet connected; otherwise a device from an earlier world could still
        // answer for its keys until a script calls "connect".
        engine::key_devices::setUsbKeyPanel(nullptr);
        engine::key_devices::setGameBoard(nullptr);
        // Copied to a local so that the callbacks below capture the context pointer by value. It
        // owns nothing, so they must not run after the context is gone.
        luaUnit::LuaContext* world = context;

        LuaIntf::LuaBinding(state)
            .beginModule("test")
            .beginExtendClass<engine::Actor, engine::TweensHolder>("Actor")
            .addConstructor([] { return engine::intrusive_ptr<engine::Actor>(new engine::Actor()); })
            .addChained("update", [](engine::Actor* a, int time, int dt) { test_support::runActorFrame(a, time, dt); })
            .addFunction("addTween",
                         [](engine::Actor* a, engine::Tween* t) { return a->addTween(engine::intrusive_ptr<engine::Tween>(t)); })
            .addFunction("countTweens", [](engine::Actor* a) { return a->countTweens(); })
            .addChained("addChild", [](engine::Actor* a, engine::Actor* child) { a->addChild(child); })
            .addChained("touch", [](engine::Actor* a, int type, float x, float y) { dispatchTouch(a, type, x, y); })
            .endClass()
            .addFunction("stage", [] { return static_cast<engine::Actor*>(testStage()); })
            .addFunction("pressKey", [](int code, bool down, int mod, int repeat, int sym) {
                pressKey(code, down, mod, repeat, sym);
            })
            .addFunction("holdKey", [](int code, bool held) { setKeyHeld(code, held); })
            .addFunction("connect",
                         [](const std::string& which) {
                             auto& d = device(which);
                             // Both ranges are inclusive. A code outside them can be put in the
                             // pressed set but still reads as not pressed, such as 1525 on the
                             // panel. Connecting again replaces the device, and with it the
                             // pressed keys and the lamp log.
                             d = which == "panel" ? std::make_shared<FakeCabinet>(1513, 1524)
                                                  : std::make_shared<FakeCabinet>(1613, 1638);
                             if (which == "panel")
                                 engine::key_devices::setUsbKeyPanel(d);
                             else
                                 engine::key_devices::setGameBoard(d);
                         })
            .addFunction("pressDevice",
                         [](const std::string& which, int code, bool down) {
                             // Does nothing when the device was never connected. Pressed keys form
                             // a set, so one release undoes any number of presses.
                             if (auto& d = device(which)) {
                                 if (down)
                                     d->pressed.insert(code);
                                 else
                                     d->pressed.erase(code);
                             }
                         })
            .addFunction("lampRequests",
                         [](lua_State* L) -> int {
                             const std::string which = luaL_checkstring(L, 1);
                             // Pushed before the device is looked at, so an unconnected device
                             // gives an empty table and not nil.
                             lua_newtable(L);
                             if (auto& d = device(which)) {
                                 int i = 0;
                                 for (const auto& [code, rate, mask] : d->lamps) {
                                     // One row {code, rate, mask} per request, in call order. Each
                                     // lua_rawseti pops the value it stores, so index -2 is the
                                     // row for the three fields and the result table for the row
                                     // itself. The first request lands at index 1, because i is
                                     // raised before use.
                                     lua_createtable(L, 3, 0);
                                     lua_pushinteger(L, code);
                                     lua_rawseti(L, -2, 1);
                                     lua_pushinteger(L, rate);
                                     lua_rawseti(L, -2, 2);
                                     lua_pushinteger(L, mask);
                                     lua_rawseti(L, -2, 3);
                                     lua_rawseti(L, -2, ++i);
                                 }
                             }
                             return 1;
                         })
            .addFunction("setEngineTime", [](lua_Integer ms) { setEngineTime(static_cast<int32_t>(static_cast<uint32_t>(ms))); })
            .addFunction("setTicks", [](lua_Integer ms) { setTicks(static_cast<uint32_t>(ms)); })
            .addFunction("fireApp",
                         [world](const std::string& what, int a, int b) {
                             // Looked up on each call, not when the module is bound. Only "move"
                             // and "resize" use a and b, and an unknown name throws, so a misspelt
                             // event fails the test instead of passing unnoticed.
                             auto* app = world->findClassAs<luaUnit::AppEventsBinding>(luaUnit::kAppEventsClassName);
                             if (!app)
                                 throw std::runtime_error("no AppEvents binding");
                             if (what == "update")
                                 app->onUpdate();
                             else if (what == "minimize")
                                 app->onMinimize();
                             else if (what == "restore")
                                 app->onRestore();
                             else if (what == "move")
                                 app->onMove(a, b);
                             else if (what == "resize")
                                 app->onResize(a, b);
                             else
                                 throw std::invalid_argument("fireApp: " + what);
                         })
            .addFunction("listenerCount",
                         [world] {
                             // -1 means the world has no such dispatcher object, which differs
                             // from 0, a dispatcher without listeners.
                             auto* owner = world->findClassAs<lua::events::OxyEventDispatcher>(
                                 lua::events::OxyEventDispatcher::className());
                             return owner ? static_cast<int>(owner->listenerCount()) : -1;
                         })
            .addFunction("listenersOn", [](engine::EventDispatcher* d) { return d->getListenersCount(); })
            .addFunction("engineListener", [](engine::EventDispatcher* d, int type) { return engineListener(d, type); })
            .addFunction("removeAllListeners", [](engine::EventDispatcher* d) { d->removeAllEventListeners(); })
            .addFunction("liveTweens", [] { return engine::Tween::getLiveCount(); })
            .addFunction("setCurrentCo",
                         [world](lua_State* L) -> int {
                             world->chooseCoroutine(L, 1);
                             return 0;
                         })
            .endModule();
    }

    // Detaches the devices from the engine, but gPanel and gBoard keep theirs until the next
    // init() or "connect".
    void teardown() override {
        engine::key_devices::setUsbKeyPanel(nullptr);
        engine::key_devices::setGameBoard(nullptr);
        engine::Stage::setInstance(nullptr);
    }
};

void registerEventsTestKit(luaUnit::LuaClassRegistry& registry) {
    // After every class it uses (its parent "Tween" comes after TweensHolder).
    registry.addClass<EventsTestKit>("zEventsTestKit", "Tween", luaUnit::kMainWorldMask);
}

}  // namespace events_test
