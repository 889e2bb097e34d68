#include "lua/sram/sram_bindings.h"

#include "board/memory/x_memory.h"
#include "lua/sram/sram_lua.h"

namespace lua::sram {

void registerSramBindings(luaUnit::LuaClassRegistry& registry) {
    // The memory is made before the first world, so that its start-up hook
    // (which loads the image) is on the host's list when start-up runs it.
    board::XMemory::instance();
    registry.addClass<SramClass>("XMemory", "", luaUnit::kMainWorldMask);
}

}  // namespace lua::sram
