/*
 * Enters the module loader's three installers into the registry as core API steps; RequireLua has
 * to run before Require, which builds on the function it keeps.
 */
#include "lua/world/world_bindings.h"

#include "lua/world/module_loader.h"

namespace lua::world {

void registerWorldBindings(luaUnit::LuaClassRegistry& registry) {
    using luaUnit::CoreApiStep;
    registry.addCoreApi(CoreApiStep::Searchers, "luaSearcher", &luaUnit::installLuaSearcher);
    registry.addCoreApi(CoreApiStep::RequireLua, "require_lua", &luaUnit::installRequireLua);
    registry.addCoreApi(CoreApiStep::Require, "require", &luaUnit::installRequire);
}

}  // namespace lua::world
