// spine.TrackEntry: getters and chained setters of a track entry, through a
// handle that refuses an entry that has ended or whose state is gone.
#include "lua/kit/lua_kit.h"
#include "lua/spine/spine_classes.h"
#include "lua/spine/spine_wrappers.h"

namespace lua::spine {
namespace {

using Entry = TrackEntryRef;

// The linked entry, or no value at all.
template <rt::TrackEntry* (rt::TrackEntry::*Link)() const>
int pushLink(lua_State* L) {
    // The link is a template argument, so each use in init becomes a plain Lua function of its
    // own, with no captured data: one for getNext, one for getMixingFrom and one for getMixingTo.
    auto* self = LuaIntf::CppObject::fetch<Entry>(L, 1);
    // The entry the script holds is checked before its link is followed; if it has ended or its
    // state is gone, get() throws and no link is read.
    rt::TrackEntry* linked = (self->get().*Link)();
    // An absent link returns no value, where pushEntry of the animation state pushes nil. Both
    // read as nil once assigned, but they differ when the call is the last argument of another.
    if (!linked)
        return 0;
    // The linked entry belongs to the same state, so it takes over the owner, but it needs its own
    // generation: copying the one from self would make the new handle look stale, or match by
    // chance. From here on the two handles end independently.
    LuaIntf::pushValue(L, Entry{self->owner, linked, linked->getGeneration()});
    return 1;
}

}  // namespace

// Each member calls get() anew and none keeps the reference, so a handle that worked a moment ago
// can raise an error on its next call, once the entry has ended. No constructor is bound: scripts
// receive entries from the animation state's functions or through the links of another entry.
// Numbers pass through float, so 0.1 put into a setter need not compare equal to 0.1 when read
// back. The mix blend crosses as a plain integer, the value of the enum.
void TrackEntryClass::init() {
    LuaIntf::LuaBinding(state)
        .beginModule("spine")
        .beginClass<Entry>("TrackEntry")
        .addFunction("getTrackIndex", [](Entry* e) { return lua_Integer(e->get().getTrackIndex()); })
        .addFunction("getLoop", [](Entry* e) { return e->get().getLoop(); })
        .addChained("setLoop", [](Entry* e, bool v) { e->get().setLoop(v); })
        .addFunction("getHoldPrevious", [](Entry* e) { return e->get().getHoldPrevious(); })
        .addChained("setHoldPrevious", [](Entry* e, bool v) { e->get().setHoldPrevious(v); })
        .addFunction("getDelay", [](Entry* e) { return e->get().getDelay(); })
        .addChained("setDelay", [](Entry* e, float v) { e->get().setDelay(v); })
        .addFunction("getTrackTime", [](Entry* e) { return e->get().getTrackTime(); })
        .addChained("setTrackTime", [](Entry* e, float v) { e->get().setTrackTime(v); })
        .addFunction("getTrackEnd", [](Entry* e) { return e->get().getTrackEnd(); })
        .addChained("setTrackEnd", [](Entry* e, float v) { e->get().setTrackEnd(v); })
        .addFunction("getAnimationStart", [](Entry* e) { return e->get().getAnimationStart(); })
        .addChained("setAnimationStart", [](Entry* e, float v) { e->get().setAnimationStart(v); })
        .addFunction("getAnimationEnd", [](Entry* e) { return e->get().getAnimationEnd(); })
        .addChained("setAnimationEnd", [](Entry* e, float v) { e->get().setAnimationEnd(v); })
        .addFunction("getAnimationLast", [](Entry* e) { return e->get().getAnimationLast(); })
        .addChained("setAnimationLast", [](Entry* e, float v) { e->get().setAnimationLast(v); })
        .addFunction("getAnimationTime", [](Entry* e) { return e->get().getAnimationTime(); })
        .addFunction("getTimeScale", [](Entry* e) { return e->get().getTimeScale(); })
        .addChained("setTimeScale", [](Entry* e, float v) { e->get().setTimeScale(v); })
        .addFunction("getAlpha", [](Entry* e) { return e->get().getAlpha(); })
        .addChained("setAlpha", [](Entry* e, float v) { e->get().setAlpha(v); })
        .addFunction("getEventThreshold", [](Entry* e) { return e->get().getEventThreshold(); })
        .addChained("setEventThreshold", [](Entry* e, float v) { e->get().setEventThreshold(v); })
        .addFunction("getAttachmentThreshold", [](Entry* e) { return e->get().getAttachmentThreshold(); })
        .addChained("setAttachmentThreshold", [](Entry* e, float v) { e->get().setAttachmentThreshold(v); })
        .addFunction("getDrawOrderThreshold", [](Entry* e) { return e->get().getDrawOrderThreshold(); })
        .addChained("setDrawOrderThreshold", [](Entry* e, float v) { e->get().setDrawOrderThreshold(v); })
        .addFunction("getNext", &pushLink<&rt::TrackEntry::getNext>)
        .addFunction("isComplete", [](Entry* e) { return e->get().isComplete(); })
        .addFunction("getMixTime", [](Entry* e) { return e->get().getMixTime(); })
        .addChained("setMixTime", [](Entry* e, float v) { e->get().setMixTime(v); })
        .addFunction("getMixDuration", [](Entry* e) { return e->get().getMixDuration(); })
        .addChained("setMixDuration", [](Entry* e, float v) { e->get().setMixDuration(v); })
        .addFunction("getMixBlend", [](Entry* e) { return lua_Integer(e->get().getMixBlend()); })
        .addChained("setMixBlend", [](Entry* e, lua_Integer v) { e->get().setMixBlend(rt::MixBlend(int32_t(v))); })
        .addFunction("getMixingFrom", &pushLink<&rt::TrackEntry::getMixingFrom>)
        .addFunction("getMixingTo", &pushLink<&rt::TrackEntry::getMixingTo>)
        .addChained("resetRotationDirections", [](Entry* e) { e->get().resetRotationDirections(); })
        .endClass()
        .endModule();
}

}  // namespace lua::spine
