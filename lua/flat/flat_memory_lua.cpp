#include "lua/flat/flat_memory_lua.h"

namespace lua::flat {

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
