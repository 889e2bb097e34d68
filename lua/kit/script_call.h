#pragma once
// The one way C++ calls a script function (a callback, a handler, a
// listener, a done function): the function and its arguments pushed, the
// call protected with tracebackHandler as message handler, the stack left as
// it was, and a failure handed to the sink the caller names, as the text of
// the error with its traceback.
//
//   LuaIntf::callScript(L, LuaIntf::throwScriptError, handler, session);
//   if (!LuaIntf::callScript<1>(L, logFailure, LuaIntf::StackValue{2}, 0, 51))
//       return 0;  // logged; nothing was pushed
#include <lua.hpp>

#include <string>
#include <type_traits>
#include <utility>

#include "lua/kit/cpp_object.h"
#include "lua/kit/lua_exception.h"
#include "lua/kit/protected_call.h"
#include "lua/kit/stack_value.h"
#include "lua/kit/traceback.h"

namespace LuaIntf {

// A value on the stack of the calling function, at a positive index: the
// function itself, or an argument passed on as it is.
struct StackValue {
    int index;
};

// An object lent to the script for the length of one call (nil for null):
// no reference is taken, and once the call has returned or failed the
// script's value is released, so that a script that kept it gets "object was
// released" instead of reaching an object that is gone.
template <class T>
struct Lent {
    T* object;
};

// The sink of a caller that passes a failure on: LuaException of the text.
[[noreturn]] void throwScriptError(const std::string& text);

// Calls a script function from C++: `function` (a LuaRef or a StackValue)
// with the arguments, each pushed as a bound function pushes its result
// (StackValue and Lent as above), in protected mode with tracebackHandler as
// message handler. Returns true with the Results results pushed. A failure
// puts the stack back as it was and hands the sink the error value's text
// with its traceback ("unknown error" for a value without text); when the
// sink returns, the call returns false.
template <int Results = 0, class Sink, class Function, class... A>
bool callScript(lua_State* L, Sink&& sink, const Function& function, A&&... arguments);

namespace detail {

template <class T>
struct IsLent : std::false_type {};
template <class T>
struct IsLent<Lent<T>> : std::true_type {};

template <class V>
void pushLentObject(lua_State* L, const V& value) {
    if constexpr (IsLent<BareType<V>>::value)
        pushBorrowed(L, value.object);
}

// Pushes one value of the call; a lent object is the next one set aside.
template <class V>
void pushCallValue(lua_State* L, int& nextLent, V&& value) {
    using Bare = BareType<V>;
    if constexpr (IsLent<Bare>::value)
        lua_pushvalue(L, nextLent++);
    else if constexpr (std::is_same_v<Bare, StackValue>)
        lua_pushvalue(L, value.index);
    else
        pushValue(L, std::forward<V>(value));
}

// The wrapper of a lent object at `index` gives the object up; nil is left.
inline void releaseLent(lua_State* L, int index) {
    if (auto* wrapper = static_cast<CppObject*>(lua_touserdata(L, index)))
        releaseInPlace(wrapper);
}

}  // namespace detail

template <int Results, class Sink, class Function, class... A>
bool callScript(lua_State* L, Sink&& sink, const Function& function, A&&... arguments) {
    static_assert(Results >= 0, "a script call keeps a fixed number of results");
    static_assert(!detail::IsLent<BareType<Function>>::value, "the function is not lent");
    const int base = lua_gettop(L);
    int status = LUA_OK;
    int lent = 0;
    try {
        // Lent objects stay below the call, where they are released after it.
        (detail::pushLentObject(L, arguments), ...);
        lent = lua_gettop(L) - base;
        int nextLent = base + 1;
        detail::pushCallValue(L, nextLent, function);
        (detail::pushCallValue(L, nextLent, std::forward<A>(arguments)), ...);
        status = protectedCall(L, static_cast<int>(sizeof...(A)), Results, &tracebackHandler);
    } catch (...) {
        lua_settop(L, base);
        throw;
    }
    for (int i = 1; i <= lent; ++i)
        detail::releaseLent(L, base + i);
    if (status != LUA_OK) {
        const std::string text = LuaException::textOnTop(L);
        lua_settop(L, base);
        sink(text);
        return false;
    }
    if (lent > 0) {
        lua_rotate(L, base + 1, Results);
        lua_settop(L, base + Results);
    }
    return true;
}

template <class R, class... A>
R LuaRef::call(A&&... args) const {
    lua_State* L = state();
    if (!L)
        throw LuaException("attempt to call an empty reference");
    constexpr int results = std::is_void_v<R> ? 0 : 1;
    callScript<results>(L, throwScriptError, *this, std::forward<A>(args)...);
    if constexpr (!std::is_void_v<R>) {
        LuaRef result = popFromStack(L);
        if constexpr (std::is_same_v<R, LuaRef>)
            return result;
        else
            return result.template toValue<R>();
    }
}

}  // namespace LuaIntf
