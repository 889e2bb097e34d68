#include "lua/world/base_lua_class.h"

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

}  // namespace luaUnit
