#pragma once
// oxy["Particles.Particle"]: the 22 fields of a particle record, read and
// written as they are, and its text.
#include "lua/kit/lua_kit.h"

namespace lua::particles {

void bindParticleRecord(LuaIntf::Module& oxy);

}  // namespace lua::particles
