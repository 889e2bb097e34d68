#include "lua/flat/flat_memory_lua.h"

#include "data/flat/storage_item.h"
#include "lua/world/lock_wait.h"

namespace lua::flat {

void FlatMemoryClass::init() {
    // The world's thread starts with its kind's bound on waits for an image.
    flat_memory::setImageWait(luaUnit::startingLockWait(mask));
    LuaIntf::LuaBinding globals(state);
    LuaIntf::Module oxy = globals.beginModule("oxy");
    LuaIntf::Module module = oxy.beginModule("flat_memory");
    module.addFunction("setLockWait", [](lua_State* L) -> int {
        flat_memory::setImageWait(luaUnit::lockWaitArgument(L, 1));
        return 0;
    });
    bindStorage(module);
    module.beginClass<flat_memory::ValueBase>("Value").endClass();
    bindMapAndArray(module);
    bindRings(module);
}

}  // namespace lua::flat
