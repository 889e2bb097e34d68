#pragma once
// The message handler of protected calls into scripts.
#include <lua.hpp>

namespace LuaIntf {

// When the error value is a string or a number and the global debug.traceback
// is a function, returns debug.traceback(value); otherwise the value as it
// is. Raises nothing of its own: a failing traceback keeps the value.
int tracebackHandler(lua_State* L);

}  // namespace LuaIntf
