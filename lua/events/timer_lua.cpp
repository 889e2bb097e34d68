// The time functions and oxy.Timer, in the main world and in every
// script-thread world; the world's mask chooses the timers' clock.
#include "lua/events/timer_lua.h"

#include "engine/core/timer.h"
#include "lua/events/time_lua.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/base_lua_class.h"
#include "lua/world/lua_class_registry.h"

namespace lua::events {
namespace {

// Keeps the low 32 bits as a signed value: 4294967295 becomes -1. Anything that is no integer
// raises a Lua error.
int32_t integerArgument(lua_State* L, int index) {
    return static_cast<int32_t>(static_cast<uint32_t>(luaL_checkinteger(L, index)));
}
int32_t optionalOffset(lua_State* L, int index) { return lua_isnoneornil(L, index) ? 0 : integerArgument(L, index); }

// The timer is at index 1, so a method's own arguments start at index 2.
engine::LuaTimer* self(lua_State* L) { return LuaIntf::CppObject::fetch<engine::LuaTimer>(L, 1); }

}  // namespace

void TimerClass::init() {
    using namespace engine;
    // Installed from here, so each world that gets the Timer class gets the time functions with
    // it.
    time_functions::install(state);
    // Compares the whole mask, not one bit: a mask with further bits set would select the plain
    // LuaTimer.
    const bool threadWorld = mask == luaUnit::kThreadWorldMask;
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginClass<LuaTimer>("Timer")
        .addConstructor([threadWorld](lua_State* L) -> int {
            // The lambda holds its own copy of threadWorld, since it runs long after init has
            // returned. The timer is already started when Lua receives it.
            intrusive_ptr<LuaTimer> timer(threadWorld ? new LuaTimerCurrent() : new LuaTimer());
            timer->start(optionalOffset(L, 2));
            LuaIntf::pushValue(L, timer);
            return 1;
        })
        .addFunction("start",
                     [](lua_State* L) -> int {
                         self(L)->start(optionalOffset(L, 2));
                         // Drops the offset and leaves the timer on top, so start returns its
                         // receiver and calls can be chained.
                         lua_settop(L, 1);
                         return 1;
                     })
        .addChained("stop", [](LuaTimer* t) { t->stop(); })
        .addFunction("started", [](const LuaTimer* t) { return t->started(); })
        .addFunction("stoped", [](const LuaTimer* t) { return t->stoped(); })
        .addFunction("delta", [](const LuaTimer* t) { return t->delta(); })
        .addFunction("elapsed", [](lua_State* L) -> int {
            // Unlike the offset of start, the interval is required here and in the two functions
            // below: nil raises an error.
            lua_pushboolean(L, self(L)->elapsed(integerArgument(L, 2)));
            return 1;
        })
        .addFunction("elapsedStart", [](lua_State* L) -> int {
            lua_pushboolean(L, self(L)->elapsedStart(integerArgument(L, 2)));
            return 1;
        })
        .addFunction("elapsedStop", [](lua_State* L) -> int {
            lua_pushboolean(L, self(L)->elapsedStop(integerArgument(L, 2)));
            return 1;
        })
        .addChained("pause", [](LuaTimer* t) { t->pause(); })
        .addMetaFunction("__tostring", [](const LuaTimer* t) { return t->toString(); })
        .endClass()
        .endModule();
}

}  // namespace lua::events
