#pragma once
// The holder of a Lua state: closes the state it owns when destroyed.
#include <lua.hpp>

namespace LuaIntf {

class LuaContext {
public:
    LuaContext(lua_State* state, bool ownsState) : _state(state), _ownsState(ownsState) {}
    virtual ~LuaContext();
    LuaContext(const LuaContext&) = delete;
    LuaContext& operator=(const LuaContext&) = delete;

    lua_State* state() const { return _state; }
    bool ownsState() const { return _ownsState; }

protected:
    // Closes an owned state now. A derived context calls it from its own
    // destructor, so that finalisers run while the derived members they may
    // reach (module loader, hooks) still exist; the base then has nothing left to close.
    void closeState();

private:
    lua_State* _state;
    bool _ownsState;
};

}  // namespace LuaIntf
