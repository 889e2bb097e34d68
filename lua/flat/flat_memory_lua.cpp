#include "lua/flat/flat_memory_lua.h"

namespace lua::flat {

void callProtected(lua_State* L, int function, int results) {
    function = lua_absindex(L, function);
    const int base = lua_gettop(L);
    lua_pushcfunction(L, &LuaIntf::tracebackHandler);
    lua_pushvalue(L, function);
    if (lua_pcall(L, 0, results, base + 1) != LUA_OK) {
        LuaIntf::LuaException error(L);
        lua_settop(L, base);
        throw error;
    }
    lua_remove(L, base + 1);
}

void FlatMemoryClass::init() {
    LuaIntf::LuaBinding globals(state);
    LuaIntf::Module oxy = globals.beginModule("oxy");
    LuaIntf::Module module = oxy.beginModule("flat_memory");
    bindStorage(module);
    module.beginClass<flat_memory::ValueBase>("Value").endClass();
    bindMapAndArray(module);
    bindRings(module);
}

}  // namespace lua::flat
