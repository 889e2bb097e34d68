#pragma once
// What the particle library enters into the main script world: oxy.Particles
// and its record class.
#include "lua/world/lua_class_registry.h"

namespace lua::particles {

void registerParticlesBindings(luaUnit::LuaClassRegistry& registry);

}  // namespace lua::particles
