#pragma once
// The kit's part for functions written against Lua's own C API
// (lua_CFunction): the one border where a C++ exception becomes a Lua error,
// and the small argument checks, pushes and field sets that such functions
// share.
//
//   int toBase64(lua_State* L) {
//       return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition,
//                                   [](lua_State* L) { return push(L, encode(LuaIntf::checkText(L, 1))); });
//   }
#include <lua.hpp>

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "lua/kit/stack_value.h"

namespace LuaIntf {

// Where the message of a raised error starts: right with the text, or with
// the position of the Lua code that called the function (luaL_where, level 1).
enum class ErrorAt { Text, CallerPosition };

// Raises a Lua error of the text, taken as plain text, never as a format.
[[noreturn]] void raiseText(lua_State* L, ErrorAt at, const std::string& text);

// Runs body(L) and returns its result; a std::exception leaving it becomes a
// Lua error carrying its what() text, and a std::invalid_argument (a value
// the body refused) names the caller's place before it whatever `at` says,
// as Lua's own argument checks do. Lua's own errors pass through untouched.
// The exception is gone before the error is raised: with the C++ build of
// Lua an error unwinds as an exception of its own.
template <class Body>
int guardedCall(lua_State* L, ErrorAt at, Body&& body) {
    std::string message;
    try {
        return body(L);
    } catch (const std::invalid_argument& error) {
        message = error.what();
        at = ErrorAt::CallerPosition;
    } catch (const std::exception& error) {
        message = error.what();
    }
    raiseText(L, at, message);
}

// The string argument at `index` with its length (numbers are converted);
// valid while the value stays on the stack.
std::string_view checkText(lua_State* L, int index);

// An integer argument that an int must hold: a wider value is the argument
// error "out of range" instead of a silently different number.
int checkInt(lua_State* L, int index);

// Whether the value at `index` can be called: a function, or a table or
// userdata whose metatable has "__call".
bool isCallable(lua_State* L, int index);

// A handler that a script hands over to be called later (a listener, a done
// or render function): the callable at `index`, else the argument error
// "function expected, got <type>" at once, so that nothing is kept that
// would only fail when its time comes. checkHandler refuses nil too;
// optionalHandler gives an empty reference for nil or nothing (the caller's
// "none": removing the handler).
LuaRef checkHandler(lua_State* L, int index);
LuaRef optionalHandler(lua_State* L, int index);

// Pushes the text, or nil for null.
void pushStringOrNil(lua_State* L, const char* text);

// t[name] = value for the table t on top of the stack, the value pushed as a
// bound function pushes its result (an integer type as an integer, a
// floating type as a number, a text as a string, a null text as nil).
template <class V>
void setField(lua_State* L, const char* name, V&& value) {
    pushValue(L, std::forward<V>(value));
    lua_setfield(L, -2, name);
}

}  // namespace LuaIntf
