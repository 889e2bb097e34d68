#pragma once
// A Lua function registered as a handler of the link's events, held in the
// world's main state. It is called in the world's current Lua thread in
// protected mode with one argument (a new Session or Query object). An
// error in it is written to the log as a script error with its traceback
// and ends only that call: the other handlers of the event still run, and
// the link goes on.
#include <lua.hpp>

#include <memory>
#include <string>

#include "lua/kit/lua_ref.h"

namespace luaUnit {
class BaseLuaClass;
}

namespace lua::network {

class LuaHandler {
public:
    // The function at `index` of L, referenced in the binding's main state.
    LuaHandler(luaUnit::BaseLuaClass* binding, lua_State* L, int index);

    template <class Object>
    void operator()(const std::shared_ptr<Object>& argument) const {
        call([&argument](lua_State* L) { LuaIntf::pushValue(L, argument); });
    }

private:
    template <class Push>
    void call(const Push& push) const {
        lua_State* L = prepare();
        if (!L)
            return;
        push(L);
        finish(L);
    }
    // Pushes the message handler and the function; null when the stack is full.
    lua_State* prepare() const;
    // Calls with the one argument on top and reports a failure.
    void finish(lua_State* L) const;

    luaUnit::BaseLuaClass* _binding;
    LuaIntf::LuaRef _function;
};

}  // namespace lua::network
