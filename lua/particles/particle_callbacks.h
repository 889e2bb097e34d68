#pragma once
// The emitter's callbacks as Lua functions: each holds a registry reference
// to the function (valid in every thread of the world, so a function set
// from a coroutine is still called after the coroutine ended) and knows when
// its world is closed, after which it does nothing and lets go of nothing.
#include <lua.hpp>

#include <memory>

#include "engine/particles/particle_system.h"
#include "lua/kit/lua_kit.h"

namespace lua::particles {

// The function at `index` (nil or none: an empty callback), else the
// argument error of LuaIntf::optionalHandler.
engine::ParticleSystem::InitCallback initCallbackFrom(lua_State* L, int index, std::weak_ptr<int> world);
engine::ParticleSystem::FinishCallback finishCallbackFrom(lua_State* L, int index, std::weak_ptr<int> world);

}  // namespace lua::particles
