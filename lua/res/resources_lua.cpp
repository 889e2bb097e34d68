#include "lua/res/resources_lua.h"

#include <stdexcept>

#include "lua/kit/lua_kit.h"

namespace luaUnit {

void OxyResources::init() {
    LuaIntf::Module oxy = LuaIntf::LuaBinding(state).beginModule("oxy");
    oxy.beginClass<engine::Resources>("Resources").endClass();
    // Values point at the collection without holding it: the world destroys
    // it at its end, whatever scripts still hold.
    oxy.addFunction("getResources", [this](lua_State* L) -> int {
        LuaIntf::pushBorrowed(L, getResources());
        return 1;
    });
}

void OxyResources::teardown() { _resources = nullptr; }

engine::Resources* OxyResources::getResources() {
    if (!_resources)
        _resources = new engine::Resources();
    return _resources.get();
}

engine::Resources& resourcesOf(BaseLuaResClass& binding) {
    engine::Resources* collection = binding.getResources();
    if (!collection)
        throw std::logic_error("the script world has no resource collection");
    return *collection;
}

}  // namespace luaUnit
