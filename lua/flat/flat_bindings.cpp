/*
 * Adds one class to the registry, its mask covering main and thread worlds alike.
 */
#include "lua/flat/flat_bindings.h"

#include "lua/flat/flat_memory_lua.h"

namespace lua::flat {

void registerFlatBindings(luaUnit::LuaClassRegistry& registry) {
    registry.addClass<FlatMemoryClass>("TmpEepromMemory22", "", luaUnit::kMainWorldMask | luaUnit::kThreadWorldMask);
}

}  // namespace lua::flat
