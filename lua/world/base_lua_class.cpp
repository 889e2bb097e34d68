#include "lua/world/base_lua_class.h"

#include <stdexcept>

#include "lua/world/lua_context.h"

namespace luaUnit {

lua_State* BaseLuaClass::currentState() const {
    if (context && context->currentCoroutine)
        return context->currentCoroutine;
    return state;
}

BaseLuaClass* BaseLuaResClass::resourcesBinding() {
    if (!_resources && context)
        _resources = context->findClass("Resources");
    return _resources;
}

engine::Resources& BaseLuaResClass::getResources() {
    auto* owner = dynamic_cast<ResourcesOwner*>(resourcesBinding());
    if (!owner)
        throw std::logic_error("the script world has no resource collection");
    return *owner->getResources();
}

}  // namespace luaUnit
