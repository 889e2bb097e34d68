#pragma once
// What the skeletal animation library enters into the main script world: the
// table spine (Atlas, SkeletonData, Animation, Skeleton, AnimationStateData,
// AnimationState, TrackEntry) and oxy.SpineActor.
#include "lua/world/lua_class_registry.h"

namespace lua::spine {

void registerSpineBindings(luaUnit::LuaClassRegistry& registry);

}  // namespace lua::spine
