/*
 * Registers one binding class under a combined mask, so main and thread worlds share it.
 */
#include "lua/threads/threads_bindings.h"

#include "lua/threads/thread_lua.h"

namespace lua::threads {

void registerThreadsBindings(luaUnit::LuaClassRegistry& registry) {
    registry.addClass<OsThreadClass>("OsThread", "", luaUnit::kMainWorldMask | luaUnit::kThreadWorldMask);
}

}  // namespace lua::threads
