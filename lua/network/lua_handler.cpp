/*
 * Keeps a script function referenced in the world's main state and supplies what calling it from
 * an event needs: a state with stack room, and a log writer that tells a stopped script from a
 * failed one.
 */
#include "lua/network/lua_handler.h"

#include "base/logging.h"
#include "base/script_stop.h"
#include "engine/core/log.h"
#include "lua/world/base_lua_class.h"
#include "lua/world/script_error_handlers.h"

namespace lua::network {

LuaHandler::LuaHandler(luaUnit::BaseLuaClass* binding, lua_State* L, int index) : _binding(binding) {
    // From a coroutine too: the value moves into the main state.
    lua_pushvalue(L, index);
    // Does nothing when L is the main state itself; the copy is then already on its top.
    lua_xmove(L, binding->state, 1);
    _function = LuaIntf::LuaRef::popFromStack(binding->state);
}

lua_State* LuaHandler::callState() const {
    lua_State* L = _binding->currentState();
    if (!lua_checkstack(L, 4)) {
        engine::log::error("Error:network handler: Lua stack overflow");
        return nullptr;
    }
    return L;
}

void LuaHandler::logFailure(lua_State* L, const std::string& text) const {
    if (base::script_stop::hasEndedAScript(L)) {
        LOG_INFO << base::script_stop::endedLine("network handler", luaUnit::placeOfFunction(L, _function));
        return;
    }
    engine::log::messageLine("Error:" + text);
}

}  // namespace lua::network
