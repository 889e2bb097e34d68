/*
 * Enters the class that builds sram, under the main world's mask alone.
 */
#include "lua/sram/sram_bindings.h"

#include "lua/sram/sram_lua.h"

namespace lua::sram {

void registerSramBindings(luaUnit::LuaClassRegistry& registry) {
    registry.addClass<SramClass>("XMemory", "", luaUnit::kMainWorldMask);
}

}  // namespace lua::sram
