#include "lua/particles/particles_bindings.h"

#include "lua/particles/particles_lua.h"

namespace lua::particles {

// "VStyleActor" comes from the scene bindings; the image argument's classes
// (oxy.ResAnim, oxy.AnimFrame) from the resource bindings.
void registerParticlesBindings(luaUnit::LuaClassRegistry& registry) {
    registry.addClass<ParticlesClass>("Particles", "VStyleActor", luaUnit::kMainWorldMask);
}

}  // namespace lua::particles
