#pragma once
// Application events of a main script world: frame update, minimise,
// restore, window move and drawable-size change, fired by the host through
// the world's "AppEvents" binding and heard by Lua listeners on the world's
// one application-events dispatcher.
#include <string>

#include "engine/core/timer.h"
#include "engine/scene/event.h"
#include "engine/scene/event_dispatcher.h"
#include "lua/events/event_listeners.h"
#include "lua/world/host_bindings.h"

namespace lua::events {

class OxyEventDispatcher;

class AppEvents : public engine::EventDispatcher {
public:
    static constexpr int UPDATE = 0x4541554C;
    static constexpr int MINIMIZE = 0x4541554D;
    static constexpr int RESTORE = 0x4541554E;
    static constexpr int RESIZE = 0x4541554F;
    static constexpr int MOVE = 0x45415550;
};

// The frame's update: its time step, the engine time since the world's
// previous update (0 at its first), in ms.
class UpdateEvent : public engine::Event {
public:
    explicit UpdateEvent(int32_t stepMS) : engine::Event(AppEvents::UPDATE), step(stepMS) {}
    int32_t step;
};

class WindowMoveEvent : public engine::Event {
public:
    WindowMoveEvent(int px, int py) : engine::Event(AppEvents::MOVE), x(px), y(py) {}
    int x;
    int y;
};

class WindowResizeEvent : public engine::Event {
public:
    WindowResizeEvent(int w, int h) : engine::Event(AppEvents::RESIZE), width(w), height(h) {}
    int width;
    int height;
};

class OxyAppEvents : public luaUnit::AppEventsBinding, public EventListenerOwner {
public:
    static std::string className() { return luaUnit::kAppEventsClassName; }

    void init() override;
    void teardown() override;

    // The world's dispatcher, made on first use.
    AppEvents* getAppEvents();

    void onUpdate() override;
    void onMinimize() override;
    void onRestore() override;
    void onResize(int width, int height) override;
    void onMove(int x, int y) override;

private:
    void fire(engine::Event& event);

    engine::intrusive_ptr<AppEvents> _appEvents;
    // Runs from the world's previous update: the next one's time step.
    engine::LuaTimer _sinceUpdate;
    OxyEventDispatcher* _listenerOwner = nullptr;
};

}  // namespace lua::events
