/*
 * Resolves, through the owning context, the Lua state for callbacks and the world's resource
 * collection.
 */
#include "lua/world/base_lua_class.h"

#include "lua/world/lua_context.h"
#include "lua/world/host_bindings.h"

namespace luaUnit {

lua_State* BaseLuaClass::currentState() const { return context ? context->currentState() : state; }

BaseLuaClass* BaseLuaResClass::resourcesBinding() {
    // A failed lookup is not remembered, so the next call searches again.
    if (!_resources && context)
        _resources = context->findClass(kResourcesClassName);
    return _resources;
}

engine::Resources* BaseLuaResClass::getResources() {
    auto* owner = dynamic_cast<ResourcesBinding*>(resourcesBinding());
    return owner ? owner->getResources() : nullptr;
}

}  // namespace luaUnit
