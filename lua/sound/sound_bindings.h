#pragma once
// What the sound library enters into the main script world: oxy.PlayOptions,
// oxy.ResSound, oxy.SoundInstance with oxy.SoundSystem, and oxy.SoundPlayer.
#include "lua/world/lua_class_registry.h"

namespace lua::sound {

void registerSoundBindings(luaUnit::LuaClassRegistry& registry);

}  // namespace lua::sound
