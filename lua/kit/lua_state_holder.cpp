#include "lua/kit/lua_state_holder.h"

namespace LuaIntf {

LuaContext::~LuaContext() {
    // Closing runs the finaliser of every bound object and closure.
    if (_ownsState && _state)
        lua_close(_state);
}

}  // namespace LuaIntf
