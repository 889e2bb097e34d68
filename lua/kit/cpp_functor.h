#pragma once
// A native callable object with state of its own (an iterator, for
// example), handed to Lua as a function. Lua owns it: it is destroyed when
// the function is collected.
#include <lua.hpp>

#include <memory>

#include "lua/kit/cpp_function.h"

namespace LuaIntf {

class CppFunctor {
public:
    virtual ~CppFunctor() = default;
    // One call: reads its arguments from the stack, pushes its results and
    // returns their number.
    virtual int run(lua_State* L) = 0;

    static void push(lua_State* L, std::unique_ptr<CppFunctor> functor) {
        std::shared_ptr<CppFunctor> shared(std::move(functor));
        pushFunction(L, [shared](lua_State* S) -> int { return shared->run(S); });
    }
};

}  // namespace LuaIntf
