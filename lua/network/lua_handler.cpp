#include "lua/network/lua_handler.h"

#include "engine/core/log.h"
#include "lua/kit/traceback.h"
#include "lua/world/base_lua_class.h"

namespace lua::network {

LuaHandler::LuaHandler(luaUnit::BaseLuaClass* binding, lua_State* L, int index) : _binding(binding) {
    // From a coroutine too: the value moves into the main state.
    lua_pushvalue(L, index);
    lua_xmove(L, binding->state, 1);
    _function = LuaIntf::LuaRef::popFromStack(binding->state);
}

lua_State* LuaHandler::prepare() const {
    lua_State* L = _binding->currentState();
    if (!lua_checkstack(L, 4)) {
        engine::log::error("Error:network handler: Lua stack overflow");
        return nullptr;
    }
    lua_pushcfunction(L, &LuaIntf::tracebackHandler);
    _function.pushTo(L);
    return L;
}

void LuaHandler::finish(lua_State* L) const {
    const int handler = lua_gettop(L) - 2;
    if (lua_pcall(L, 1, 0, handler) != LUA_OK) {
        const char* text = lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER ? lua_tostring(L, -1)
                                                                                             : "unknown error";
        engine::log::messageLine(std::string("Error:") + text);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);  // the message handler
}

}  // namespace lua::network
