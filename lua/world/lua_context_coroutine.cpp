// The world's chosen coroutine and the test of whether a native call may be
// made in it.
#include <lua.hpp>

#include "base/script_stop.h"
#include "lua/kit/protected_call.h"
#include "lua/world/lua_context.h"

namespace luaUnit {
namespace {

// The C functions of the coroutine library that resume another coroutine
// (in a state the stop watches, its replacements). A coroutine whose
// innermost call is one of them waits there for the one it resumed
// ("normal"); any other coroutine with calls in progress is the one running
// now.
struct Resumers {
    lua_CFunction resume = nullptr;
    lua_CFunction wrapped = nullptr;
};

int nothing(lua_State*) { return 0; }

int findResumers(lua_State* L) {
    auto* found = static_cast<Resumers*>(lua_touserdata(L, 1));
    luaL_requiref(L, LUA_COLIBNAME, luaopen_coroutine, 0);
    lua_getfield(L, -1, "resume");
    found->resume = lua_tocfunction(L, -1);
    lua_getfield(L, -2, "wrap");
    lua_pushcfunction(L, &nothing);
    lua_call(L, 1, 1);
    found->wrapped = lua_tocfunction(L, -1);
    return 0;
}

// The same for every state of the process: read once from a state of its own.
const Resumers& resumers() {
    static const Resumers found = [] {
        Resumers result;
        if (lua_State* L = luaL_newstate()) {
            if (LuaIntf::callNative(L, &findResumers, &result, 0) != LUA_OK)
                result = Resumers();
            lua_close(L);
        }
        return result;
    }();
    return found;
}

bool waitsInResume(lua_State* co, lua_Debug& innermost) {
    if (!lua_checkstack(co, 1))
        return false;
    lua_getinfo(co, "f", &innermost);
    const lua_CFunction function = lua_tocfunction(co, -1);
    lua_pop(co, 1);
    const Resumers& known = resumers();
    return function && (function == known.resume || function == known.wrapped ||
                        base::script_stop::resumesCoroutine(function));
}

// Lua lets a call be made in a thread whose status is LUA_OK. Of those, a
// coroutine that has not started (its function waits on its stack) takes it
// without harm, and so does one waiting for the coroutine it resumed: the
// call runs above its resume and is gone when the resume returns. A finished
// coroutine (nothing on its stack) is over for the script, and the running
// one is left to the code it is running.
bool canTakeCall(lua_State* co) {
    if (lua_status(co) != LUA_OK)
        return false;  // suspended by a yield, or failed
    lua_Debug innermost;
    if (!lua_getstack(co, 0, &innermost))
        return lua_gettop(co) > 0;
    return waitsInResume(co, innermost);
}

}  // namespace

void LuaContext::chooseCoroutine(lua_State* L, int index) {
    lua_State* main = state();
    lua_State* chosen = lua_isthread(L, index) ? lua_tothread(L, index) : nullptr;
    int ref = LUA_NOREF;
    if (chosen) {
        lua_pushvalue(L, index);
        ref = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    // The stop may arm it while a call runs in it; the one before is let go
    // only after.
    base::script_stop::setCallCoroutine(main, chosen);
    // The registry is one for all the threads of the world.
    luaL_unref(main, LUA_REGISTRYINDEX, _chosenCoroutineRef);
    _chosenCoroutineRef = ref;
    _chosenCoroutine = chosen;
}

lua_State* LuaContext::currentState() const {
    lua_State* main = state();
    lua_State* co = _chosenCoroutine;
    if (!co || co == main || !canTakeCall(co))
        return main;
    return co;
}

}  // namespace luaUnit
