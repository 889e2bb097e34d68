// spine.Atlas, spine.SkeletonData and spine.Animation.
#include <string>

#include "base/script_paths.h"
#include "bundle/missing_resource.h"
#include "bundle/spine_loading.h"
#include "engine/core/path.h"
#include "lua/kit/lua_kit.h"
#include "lua/spine/spine_classes.h"
#include "lua/spine/spine_wrappers.h"

namespace lua::spine {
namespace {

// Gives the shared pointer and not a bare one, because the handles made below need it as their
// weak owner.
std::shared_ptr<bundle::SpineSkeletonData> dataSelf(lua_State* L) {
    return LuaIntf::LuaValue<std::shared_ptr<bundle::SpineSkeletonData>>::get(L, 1);
}

// An animation by name, or no value at all.
int findAnimation(lua_State* L) {
    const std::shared_ptr<bundle::SpineSkeletonData> self = dataSelf(L);
    const std::string_view name = LuaIntf::checkText(L, 2);
    rt::Animation* animation = self->require().findAnimation(name);
    // Assigned to a variable, the empty result reads as nil; passed straight on as the last
    // argument of another call, it adds no argument there.
    if (!animation)
        return 0;
    // The handle refers to the data weakly, so a script that keeps only the animation and drops
    // the skeleton data gets an error at its next use.
    LuaIntf::pushValue(L, AnimationRef{self, animation});
    return 1;
}

// Builds a new Lua array on each call, in the order of the data's own list: three animations at 0,
// 1 and 2 land at keys 1, 2 and 3.
int getAnimations(lua_State* L) {
    const std::shared_ptr<bundle::SpineSkeletonData> self = dataSelf(L);
    const auto& animations = self->require().getAnimations();
    lua_createtable(L, int(animations.size()), 0);
    for (size_t i = 0; i < animations.size(); ++i) {
        LuaIntf::pushValue(L, AnimationRef{self, animations[i].get()});
        // The handle just pushed is on top and the table right below it; the call pops the handle,
        // so the table is on top again for the next round.
        lua_rawseti(L, -2, lua_Integer(i + 1));
    }
    return 1;
}

}  // namespace

void AtlasClass::init() {
    LuaIntf::LuaBinding(state)
        .beginModule("spine")
        .beginClass<bundle::SpineAtlas>("Atlas")
        .addConstructor([](lua_State* L) {
            const std::string name(LuaIntf::checkText(L, 2));
            const std::string resolved = luaUnit::resolvePath(L, name, false, 0);
            // The file is loaded by its resolved path, while the label for the call carries the
            // name as the script wrote it.
            return bundle::namingTheCall(bundle::callOfName("spine.Atlas", name),
                                         [&] { return bundle::createSpineAtlas(resolved); });
        })
        .endClass()
        .endModule();
}

void SkeletonDataClass::init() {
    LuaIntf::LuaBinding(state)
        .beginModule("spine")
        .beginClass<bundle::SpineSkeletonData>("SkeletonData")
        .addConstructor([](lua_State* L) {
            const auto atlas = LuaIntf::fetchShared<bundle::SpineAtlas>(L, 2);
            const std::string name(LuaIntf::checkText(L, 3));
            const std::string resolved = luaUnit::resolvePath(L, name, false, 0);
            return bundle::namingTheCall(bundle::callOfName("spine.SkeletonData", name), [&] {
                // The extension is taken from the script's own name, not from the resolved path.
                return bundle::createSpineSkeletonData(atlas, resolved, engine::path::extractFileExt(name));
            });
        })
        .addFunction("findAnimation", &findAnimation)
        .addFunction("getAnimations", &getAnimations)
        .endClass()
        .endModule();
}

// No constructor is bound, so scripts get these objects from findAnimation and getAnimations.
// setDuration changes the animation inside the shared skeleton data, so every handle to that
// animation sees the new duration.
void AnimationClass::init() {
    LuaIntf::LuaBinding(state)
        .beginModule("spine")
        .beginClass<AnimationRef>("Animation")
        .addFunction("getName", [](AnimationRef* a) { return a->get().getName(); })
        .addFunction("getDuration", [](AnimationRef* a) { return a->get().getDuration(); })
        .addChained("setDuration", [](AnimationRef* a, float duration) { a->get().setDuration(duration); })
        .endClass()
        .endModule();
}

}  // namespace lua::spine
