// oxy.Actor: its own clock and shader, its transform, and the conversion
// of points between the coordinate spaces of two actors.
#include "engine/scene/clock.h"
#include "engine/scene/draw/shader_tweens.h"
#include "engine/scene/stage.h"
#include "lua/scene/actor_lua.h"
#include "lua/scene/actor_lua_members.h"

namespace lua::scene {
namespace {

bool isGlobalStage(const engine::Actor* a) { return a == engine::Stage::instance().get(); }

int pushPoint(lua_State* L, const engine::Vector2& point) {
    lua_pushnumber(L, point.x);
    lua_pushnumber(L, point.y);
    return 2;
}

int local2actor(lua_State* L) {
    engine::Actor* a = actorArgument(L, 1);
    const engine::Vector2 point(static_cast<float>(luaL_checknumber(L, 2)), static_cast<float>(luaL_checknumber(L, 3)));
    engine::Actor* other = lua_isnoneornil(L, 4) ? nullptr : actorArgument(L, 4);
    if (!other)
        return pushPoint(L, isGlobalStage(a) ? point : a->local2global(point));
    if (other == a)
        return pushPoint(L, point);
    if (other->isDescendant(a))
        return pushPoint(L, a->local2global(point, other));
    return pushPoint(L, other->global2local(a->local2global(point)));
}

int actor2local(lua_State* L) {
    engine::Actor* a = actorArgument(L, 1);
    const engine::Vector2 point(static_cast<float>(luaL_checknumber(L, 2)), static_cast<float>(luaL_checknumber(L, 3)));
    engine::Actor* other = lua_isnoneornil(L, 4) ? nullptr : actorArgument(L, 4);
    if (!other)
        return pushPoint(L, isGlobalStage(a) ? point : a->global2local(point));
    if (other == a)
        return pushPoint(L, point);
    return pushPoint(L, a->global2local(point, other));
}

}  // namespace

void bindActorSpaces(ActorLuaClass& c) {
    c.addFunction("setClock", [](lua_State* L) -> int {
        engine::Actor* a = actorArgument(L, 1);
        // Required: nil is a fetch error, not "no clock".
        a->setClock(engine::spClock(LuaIntf::CppObject::fetch<engine::Clock>(L, 2)));
        return returnSelf(L);
    });
    c.addFunction("getClock", [](engine::Actor* a) { return a->getClock(); });
    // An oxy.ShaderBasePre is the piece with its tweens: the actor draws with
    // the piece and runs its tweens from its own update. Nil detaches both.
    c.addChained("setShaderBasePre", [](engine::Actor* a, engine::ShaderTweens* piece) { a->setShaderTweens(piece); });
    c.addFunction("local2actor", &local2actor);
    c.addFunction("actor2local", &actor2local);
    c.addFunction("getTransform", [](engine::Actor* a) { return engine::AffineTransform(a->getTransform()); });
    c.addFunction("getTransformInvert",
                  [](engine::Actor* a) { return engine::AffineTransform(a->getTransformInvert()); });
    c.addChained("setTransform", [](engine::Actor* a, const engine::AffineTransform& t) { a->setTransform(t); });
}

}  // namespace lua::scene
