#include "lua/kit/lua_state_holder.h"

#include "lua/kit/closing_state.h"
#include "lua/kit/world_life.h"

namespace LuaIntf {

LuaContext::LuaContext(lua_State* state, bool ownsState) : _state(state), _ownsState(ownsState) {
    if (_ownsState && _state)
        _life = WorldLife::begin(_state);
}

LuaContext::~LuaContext() { closeState(); }

void LuaContext::closeState() {
    // Closing runs the finaliser of every bound object and closure.
    if (_ownsState && _state) {
        // The state stays visible while it closes: finalisers may look their
        // context up by it. What they make is released after it has closed.
        {
            ClosingState closing(_state);
            lua_close(_state);
            // Before the closing record releases what the finalisers made:
            // their references are into the closed state and must read as
            // gone when those objects let go of them.
            if (_life)
                _life->end();
            _life = nullptr;
        }
        _state = nullptr;
    }
}

}  // namespace LuaIntf
