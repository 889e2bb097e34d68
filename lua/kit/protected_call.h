#pragma once
// The kit's protected call into Lua, under every call that C++ makes into a
// script or into the binding's own C code: nothing outside the kit calls
// lua_pcall (scripts/check-layers holds it). A script function is called
// through callScript (lua/kit/script_call.h); these two are for the rest.
#include <lua.hpp>

namespace LuaIntf {

// Calls the function below the `arguments` values on top of L in protected
// mode, with `handler` as message handler (none when null). Returns Lua's
// status: LUA_OK with the function and arguments replaced by `results`
// results (LUA_MULTRET: all of them), else with them replaced by the error
// value as the handler left it. For a function that raises a failure again
// with a message handler of its own (string.split) and for the kit itself.
int protectedCall(lua_State* L, int arguments, int results, lua_CFunction handler);

// Runs `body` as a C function with `data` as its one argument (a light
// userdata), protected and with no message handler: for the binding's own
// code where a Lua error (a failed allocation) must come back as a status
// instead of unwinding the C++ frames of the caller. Returns the status;
// LUA_OK leaves the `results` results on top, a failure the error value.
int callNative(lua_State* L, lua_CFunction body, void* data, int results);

}  // namespace LuaIntf
