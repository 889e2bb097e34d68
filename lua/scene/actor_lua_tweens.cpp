// oxy.Actor: the tween methods and the static factories of tweens of the
// actor's own properties. A factory's tween does nothing until addTween
// starts it on an actor; its start value is read then.
#include <algorithm>
#include <string>

#include "engine/scene/actor_tweens.h"
#include "engine/scene/tween.h"
#include "lua/events/tweens_holder_members.h"
#include "lua/scene/actor_lua.h"
#include "lua/scene/actor_lua_members.h"

namespace lua::scene {
namespace {

using lua::events::withDefaults;

struct ActorName {
    static constexpr const char* name = "Actor";
};
// A tween of an actor property: another holder (a shader piece) has no such
// property, and would leave the tween running without effect.
template <class T>
using ActorTween = lua::events::CheckedTween<T, engine::Actor, ActorName>;

template <class T>
engine::intrusive_ptr<engine::Tween> makeFloatTween(float target) {
    return withDefaults(new ActorTween<T>(target));
}

// A wrapped coordinate needs a range to wrap into: an empty or reversed one
// would divide by zero on every update.
template <class T>
engine::intrusive_ptr<engine::Tween> makeWrappedTween(lua_State* L, const char* name) {
    const float target = static_cast<float>(luaL_checknumber(L, 1));
    const float low = static_cast<float>(luaL_checknumber(L, 2));
    const float high = static_cast<float>(luaL_checknumber(L, 3));
    if (!(low < high))
        luaL_error(L, "%s: empty range (low %f, high %f)", name, double(low), double(high));
    return withDefaults(new ActorTween<T>(target, low, high));
}

}  // namespace

void bindActorTweens(ActorLuaClass& c) {
    lua::events::bindHolderTweens(c);

    c.addStaticFunction("TweenPosition",
                        [](float x, float y) { return withDefaults(new ActorTween<engine::TweenPosition>(engine::Vector2(x, y))); });
    c.addStaticFunction("TweenX", [](float v) { return makeFloatTween<engine::TweenX>(v); });
    c.addStaticFunction("TweenY", [](float v) { return makeFloatTween<engine::TweenY>(v); });
    c.addStaticFunction("TweenW", [](float v) { return makeFloatTween<engine::TweenW>(v); });
    c.addStaticFunction("TweenH", [](float v) { return makeFloatTween<engine::TweenH>(v); });
    c.addStaticFunction("TweenRotation", [](float v) { return makeFloatTween<engine::TweenRotation>(v); });
    c.addStaticFunction("TweenRotationDegrees",
                        [](float v) { return makeFloatTween<engine::TweenRotationDegrees>(v); });
    c.addStaticFunction("TweenScale",
                        [](float v) { return withDefaults(new ActorTween<engine::TweenScale>(engine::Vector2(v, v))); });
    c.addStaticFunction("TweenScaleX", [](float v) { return makeFloatTween<engine::TweenScaleX>(v); });
    c.addStaticFunction("TweenScaleY", [](float v) { return makeFloatTween<engine::TweenScaleY>(v); });
    c.addStaticFunction("TweenDummy", [] { return withDefaults(new engine::TweenDummy()); });
    c.addStaticFunction("TweenAlpha", [](lua_Integer alpha) {
        return withDefaults(new ActorTween<engine::TweenAlpha>(static_cast<uint8_t>(std::clamp<lua_Integer>(alpha, 0, 255))));
    });
    c.addStaticFunction("TweenYMod", [](lua_State* L) -> int {
        LuaIntf::pushValue(L, makeWrappedTween<engine::TweenYMod>(L, "TweenYMod"));
        return 1;
    });
    c.addStaticFunction("TweenXMod", [](lua_State* L) -> int {
        LuaIntf::pushValue(L, makeWrappedTween<engine::TweenXMod>(L, "TweenXMod"));
        return 1;
    });
}

}  // namespace lua::scene
