#pragma once
// One script world as the host sees it: its Lua context built for a world
// mask, the script reader through which the world reads its scripts, and the
// two binding objects the host calls every frame. Always held by
// std::shared_ptr; the host's per-frame walk keeps an extra reference to a
// world while it calls it.
#include <memory>

#include "base/script_source.h"
#include "lua/world/lua_context.h"
#include "lua/world/host_bindings.h"

class LuaInstance {
public:
    // Creates the context (standard libraries, the core API and every binding
    // class whose mask shares a bit with `mask`; 2 for the main world, 8 for
    // script threads), installs the script reader over `source` as its
    // moduleLoader and finds the sound player and application events.
    // Whatever the creation of the context throws goes to the caller.
    explicit LuaInstance(unsigned mask, std::shared_ptr<base::ScriptSource> source = base::ScriptSource::current());
    LuaInstance(const LuaInstance&) = delete;
    LuaInstance& operator=(const LuaInstance&) = delete;

    // The per-frame step: the sound player, the update event, then the
    // frame's share of the garbage collector: it counts as 8 KB of
    // allocation, and a minor collection runs once the script's allocation
    // and the frames call for one. A binding object the world lacks is
    // passed over.
    void update();

    // Window events, handed on to the application events.
    void onMinimize();
    void onRestore();
    void onResize(int width, int height);
    void onMove(int x, int y);

    const std::shared_ptr<luaUnit::LuaContext>& context() const { return _context; }
    lua_State* state() const { return _context->state(); }
    // Owned by the context; null when the world has none of that class.
    luaUnit::SoundPlayerBinding* soundPlayer() const { return _soundPlayer; }
    luaUnit::AppEventsBinding* appEvents() const { return _appEvents; }

private:
    std::shared_ptr<luaUnit::LuaContext> _context;
    luaUnit::SoundPlayerBinding* _soundPlayer = nullptr;
    luaUnit::AppEventsBinding* _appEvents = nullptr;
};
