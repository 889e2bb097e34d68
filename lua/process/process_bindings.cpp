/*
 * Registers HostProcessClass for the main world; its init also binds the host functions.
 */
#include "lua/process/process_bindings.h"

#include "lua/process/host_process_lua.h"

namespace lua::process {

void registerProcessBindings(luaUnit::LuaClassRegistry& registry) {
    registry.addClass<HostProcessClass>("HostProcess", "", luaUnit::kMainWorldMask);
}

}  // namespace lua::process
