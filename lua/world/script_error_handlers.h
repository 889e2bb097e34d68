#pragma once
// The handlers through which Lua errors reach the host: the message handler
// of script runs, the panic handler of script worlds and the traceback
// handler of protected calls into script functions.
#include <lua.hpp>

#include <string>

#include "lua/kit/lua_ref.h"
#include "lua/kit/traceback.h"

namespace luaUnit {

class LuaContext;

// Pushes the message handler of runFile: a C closure over the context.
// While the context's reportErrors is set (and os.exit was not called) it
// prints "Error:<message>" and the traceback on standard output and returns
// the traceback text (with the context's keptFailure set it keeps the error
// and traceback there instead, printing nothing, and returns the traceback);
// otherwise it prints nothing and returns no value. The
// stop's own error (base::script_stop::isStopError) it leaves as it is,
// printing nothing.
void pushScriptErrorHandler(lua_State* L, LuaContext* context);

// For errors raised outside any protected call: writes the call stack
// ("stack traceback:" and one "    source:line" per level) and throws
// LuaIntf::LuaException with the error text, so that the error leaves Lua as
// an exception of the host instead of ending the process.
int panicHandler(lua_State* L);

// Where a script function was written ("<chunk>:<line>"), for a line of
// the log that names it; "?" for what is no Lua function.
std::string placeOfFunction(lua_State* L, const LuaIntf::LuaRef& function);

// debug.traceback(message) for a string or number message, else the value.
using LuaIntf::tracebackHandler;

}  // namespace luaUnit
