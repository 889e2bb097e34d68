// spine.Skeleton, spine.AnimationStateData and spine.AnimationState.
#include <string>

#include "lua/kit/lua_kit.h"
#include "lua/spine/spine_classes.h"
#include "lua/spine/spine_wrappers.h"

namespace lua::spine {
namespace {

// Shared ownership is needed here because pushEntry stores the state as the weak owner of each
// entry handle.
std::shared_ptr<LuaSpineAnimationState> stateSelf(lua_State* L) {
    return LuaIntf::fetchShared<LuaSpineAnimationState>(L, 1);
}

// A track index that set and add take: 0 to the last track the state keeps.
int trackArgument(lua_State* L, int index) {
    // The range is checked on the full Lua integer, before the cast to int: 4294967296 would
    // otherwise narrow to 0 and pass as the first track.
    const lua_Integer track = luaL_checkinteger(L, index);
    if (track < 0 || track >= rt::AnimationState::kMaxTracks)
        luaL_error(L, "track index %s out of range 0 to %d", std::to_string(track).c_str(),
                   rt::AnimationState::kMaxTracks - 1);
    return int(track);
}

// Wraps an entry for the script, or pushes nil when there is none. The generation is read now,
// while the entry is known to be the right one; TrackEntryRef::get compares it later to notice
// that the same object has been given to another entry.
int pushEntry(lua_State* L, const std::shared_ptr<LuaSpineAnimationState>& owner, rt::TrackEntry* entry) {
    if (!entry) {
        lua_pushnil(L);
        return 1;
    }
    LuaIntf::pushValue(L, TrackEntryRef{owner, entry, entry->getGeneration()});
    return 1;
}

// Returns the new entry's handle, not the state, so calls on the result go to the entry. The loop
// flag follows Lua truth: absent, nil and false mean no loop, while the number 0 counts as true.
int setAnimation(lua_State* L) {
    const auto self = stateSelf(L);
    const int track = trackArgument(L, 2);
    const std::string_view name = LuaIntf::checkText(L, 3);
    const bool loop = lua_toboolean(L, 4) != 0;
    // The name ends at its first zero byte, so "run\0fast" looks up "run". Without one, find gives
    // npos and substr keeps the whole name.
    return pushEntry(L, self, self->state->setAnimation(track, name.substr(0, name.find('\0')), loop));
}

int addAnimation(lua_State* L) {
    const auto self = stateSelf(L);
    const int track = trackArgument(L, 2);
    const std::string_view name = LuaIntf::checkText(L, 3);
    const bool loop = lua_toboolean(L, 4) != 0;
    // Unlike the loop flag, the delay must be given: a missing or non-numeric value raises Lua's
    // argument error before the state is touched.
    const float delay = float(luaL_checknumber(L, 5));
    return pushEntry(L, self, self->state->addAnimation(track, name.substr(0, name.find('\0')), loop, delay));
}

int setEmptyAnimation(lua_State* L) {
    const auto self = stateSelf(L);
    const int track = trackArgument(L, 2);
    return pushEntry(L, self, self->state->setEmptyAnimation(track, float(luaL_checknumber(L, 3))));
}

int addEmptyAnimation(lua_State* L) {
    const auto self = stateSelf(L);
    const int track = trackArgument(L, 2);
    // Both numbers are checked before the call, so a bad fourth argument raises its error with
    // nothing queued.
    const float mix = float(luaL_checknumber(L, 3));
    return pushEntry(L, self, self->state->addEmptyAnimation(track, mix, float(luaL_checknumber(L, 4))));
}

// Asking is more lenient than setting: a track outside the range gives nil, where trackArgument
// would raise an error. A value that is not an integer is still an error.
int getCurrent(lua_State* L) {
    const auto self = stateSelf(L);
    const lua_Integer track = luaL_checkinteger(L, 2);
    rt::TrackEntry* entry = track >= 0 && track < rt::AnimationState::kMaxTracks ? self->state->getCurrent(int(track)) : nullptr;
    return pushEntry(L, self, entry);
}

// Track i goes to key i + 1 and empty tracks are skipped, which can leave holes: with tracks 0 and
// 2 playing, the keys are 1 and 3. Scripts should walk the table with pairs, since ipairs would
// stop at key 2.
int getTracks(lua_State* L) {
    const auto self = stateSelf(L);
    const auto& tracks = self->state->getTracks();
    lua_newtable(L);
    for (size_t i = 0; i < tracks.size(); ++i) {
        if (!tracks[i])
            continue;
        pushEntry(L, self, tracks[i]);
        lua_rawseti(L, -2, lua_Integer(i + 1));
    }
    return 1;
}

int clearTrack(lua_State* L) {
    const auto self = stateSelf(L);
    const lua_Integer track = luaL_checkinteger(L, 2);
    // A track outside the range is ignored without an error, and the test comes before the cast so
    // that a large value cannot wrap onto a real track.
    if (track >= 0 && track < rt::AnimationState::kMaxTracks)
        self->state->clearTrack(int(track));
    // Drops the arguments and leaves the state itself on top as the result, so the call can be
    // chained.
    lua_settop(L, 1);
    return 1;
}

}  // namespace

void SkeletonClass::init() {
    LuaIntf::LuaBinding(state)
        .beginModule("spine")
        .beginClass<LuaSpineSkeleton>("Skeleton")
        .addConstructor([](lua_State* L) {
            auto data = LuaIntf::fetchShared<bundle::SpineSkeletonData>(L, 2);
            auto wrapper = std::make_shared<LuaSpineSkeleton>();
            // The skeleton is built from the data while the local pointer still holds it; moving
            // the pointer into the wrapper first would leave nothing to call require() on.
            wrapper->skeleton = std::make_unique<rt::Skeleton>(data->require());
            wrapper->data = std::move(data);
            return wrapper;
        })
        .addChained("setScaleX", [](LuaSpineSkeleton* s, float x) { s->skeleton->setScaleX(x); })
        .addChained("setScaleY", [](LuaSpineSkeleton* s, float y) { s->skeleton->setScaleY(y); })
        .addFunction("getScaleX", [](LuaSpineSkeleton* s) { return s->skeleton->getScaleX(); })
        .addFunction("getScaleY", [](LuaSpineSkeleton* s) { return s->skeleton->getScaleY(); })
        .endClass()
        .endModule();
}

void AnimationStateDataClass::init() {
    LuaIntf::LuaBinding(state)
        .beginModule("spine")
        .beginClass<LuaSpineAnimationStateData>("AnimationStateData")
        .addConstructor([](lua_State* L) {
            auto data = LuaIntf::fetchShared<bundle::SpineSkeletonData>(L, 2);
            auto wrapper = std::make_shared<LuaSpineAnimationStateData>();
            // Only an address is passed on here, so the shared pointer stored in the next step is
            // what keeps it valid for the life of the wrapper.
            wrapper->stateData = std::make_unique<rt::AnimationStateData>(&data->require());
            wrapper->data = std::move(data);
            return wrapper;
        })
        .endClass()
        .endModule();
}

void AnimationStateClass::init() {
    LuaIntf::LuaBinding(state)
        .beginModule("spine")
        .beginClass<LuaSpineAnimationState>("AnimationState")
        .addConstructor([](lua_State* L) {
            auto data = LuaIntf::fetchShared<LuaSpineAnimationStateData>(L, 2);
            auto wrapper = std::make_shared<LuaSpineAnimationState>();
            // Same pattern one level up: the state works on a bare pointer to the mix data, and
            // holding its wrapper also holds the skeleton data below. getData hands that same
            // wrapper back, so it is shared between all states built from it.
            wrapper->state = std::make_unique<rt::AnimationState>(data->stateData.get());
            wrapper->data = std::move(data);
            return wrapper;
        })
        .addFunction("setAnimation", &setAnimation)
        .addFunction("addAnimation", &addAnimation)
        .addFunction("setEmptyAnimation", &setEmptyAnimation)
        .addFunction("addEmptyAnimation", &addEmptyAnimation)
        .addChained("setEmptyAnimations", [](LuaSpineAnimationState* s, float mix) { s->state->setEmptyAnimations(mix); })
        .addFunction("getCurrent", &getCurrent)
        .addFunction("getData", [](LuaSpineAnimationState* s) { return s->data; })
        .addFunction("getTracks", &getTracks)
        .addFunction("getTimeScale", [](LuaSpineAnimationState* s) { return s->state->getTimeScale(); })
        .addChained("setTimeScale", [](LuaSpineAnimationState* s, float scale) { s->state->setTimeScale(scale); })
        .addChained("clearTracks", [](LuaSpineAnimationState* s) { s->state->clearTracks(); })
        .addFunction("clearTrack", &clearTrack)
        .endClass()
        .endModule();
}

}  // namespace lua::spine
