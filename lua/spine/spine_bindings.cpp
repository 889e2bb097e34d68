#include "lua/spine/spine_bindings.h"

#include "lua/spine/spine_classes.h"

namespace lua::spine {

// "Actor" comes from the scene bindings; the classes of the table spine
// need no parent.
void registerSpineBindings(luaUnit::LuaClassRegistry& registry) {
    using luaUnit::kMainWorldMask;
    registry.addClass<SpineActorClass>("SpineActor", "Actor", kMainWorldMask);
    registry.addClass<AnimationClass>("Animation", "", kMainWorldMask);
    registry.addClass<AnimationStateClass>("AnimationState", "", kMainWorldMask);
    registry.addClass<AnimationStateDataClass>("AnimationStateData", "", kMainWorldMask);
    registry.addClass<AtlasClass>("Atlas", "", kMainWorldMask);
    registry.addClass<SkeletonClass>("Skeleton", "", kMainWorldMask);
    registry.addClass<SkeletonDataClass>("SkeletonData", "", kMainWorldMask);
    registry.addClass<TrackEntryClass>("TrackEntry", "", kMainWorldMask);
}

}  // namespace lua::spine
