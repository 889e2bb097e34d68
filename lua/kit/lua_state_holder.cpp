#include "lua/kit/lua_state_holder.h"

#include "lua/kit/closing_state.h"

namespace LuaIntf {

LuaContext::~LuaContext() { closeState(); }

void LuaContext::closeState() {
    // Closing runs the finaliser of every bound object and closure.
    if (_ownsState && _state) {
        // The state stays visible while it closes: finalisers may look their
        // context up by it. What they make is released after it has closed.
        ClosingState closing(_state);
        lua_close(_state);
        _state = nullptr;
    }
}

}  // namespace LuaIntf
