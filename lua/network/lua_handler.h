#pragma once
// A Lua function registered as a handler of the link's events, held in the
// world's main state. It is called in the world's current Lua thread in
// protected mode with one argument (a new Session or Query object). An
// error in it is written to the log as a script error with its traceback
// and ends only that call: the other handlers of the event still run, and
// the link goes on. The operator's stop ending it is no error (one info line).
#include <lua.hpp>

#include <memory>
#include <string>

#include "lua/kit/lua_ref.h"
#include "lua/kit/script_call.h"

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
        if (lua_State* L = callState())
            LuaIntf::callScript(L, [this, L](const std::string& text) { logFailure(L, text); }, _function, argument);
    }

private:
    // The world's current state; null (and logged) when its stack is full.
    lua_State* callState() const;
    // Writes the error and its traceback to the log as a script error; an
    // end by the stop is one info line instead.
    void logFailure(lua_State* L, const std::string& text) const;

    luaUnit::BaseLuaClass* _binding;
    LuaIntf::LuaRef _function;
};

}  // namespace lua::network
