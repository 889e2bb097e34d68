#pragma once
// The holder of a Lua state: closes the state it owns when destroyed.
#include <lua.hpp>

namespace LuaIntf {

class WorldLife;

class LuaContext {
public:
    // An owned state gets its life (see world_life.h) here, ended at its close.
    LuaContext(lua_State* state, bool ownsState);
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
    WorldLife* _life = nullptr;
};

}  // namespace LuaIntf
