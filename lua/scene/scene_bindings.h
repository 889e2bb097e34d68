#pragma once
// What the scene library enters into the main script world: the actor
// classes of oxy (Actor, Stage, sprites, text fields, clipping) and the
// value classes Color and RectF.
#include "lua/world/lua_class_registry.h"

namespace lua::scene {

void registerSceneBindings(luaUnit::LuaClassRegistry& registry);

}  // namespace lua::scene
