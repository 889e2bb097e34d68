/*
 * Registers the loader and run classes under the main world's mask; each class's init builds its
 * own table.
 */
#include "lua/bundle/bundle_bindings.h"

#include "lua/bundle/loader_lua.h"
#include "lua/bundle/run_lua.h"

namespace lua::bundle {

void registerBundleBindings(luaUnit::LuaClassRegistry& registry) {
    registry.addClass<LoaderClass>("Loader", "", luaUnit::kMainWorldMask);
    registry.addClass<RunClass>("Run", "", luaUnit::kMainWorldMask);
}

}  // namespace lua::bundle
