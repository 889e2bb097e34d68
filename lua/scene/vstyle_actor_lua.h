#pragma once
// oxy.VStyleActor: colour, blend mode and colour tweens of the actors that
// carry a visual style (sprites, text fields). A base class for scripts:
// it has no constructor; its objects arrive as objects of its subclasses.
#include <lua.hpp>

#include <string>

#include "engine/scene/actors/vstyle_actor.h"
#include "lua/world/base_lua_class.h"

namespace lua::scene {

// The VStyleActor at `index` (or of a subclass), else the kit's fetch error.
engine::VStyleActor* vstyleArgument(lua_State* L, int index);

class VStyleActorClass : public luaUnit::BaseLuaClass {
public:
    static std::string className() { return "VStyleActor"; }
    void init() override;
};

}  // namespace lua::scene
