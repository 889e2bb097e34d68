// oxy.Actor: position, size, anchor, rotation, scale, alpha, priority, name
// and the visibility and touch flags.
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "lua/scene/actor_lua.h"
#include "lua/scene/actor_lua_members.h"

namespace engine {
namespace {

int alignClient(lua_State* L) {
    Actor* a = luaUnit::actorArgument(L, 1);
    const float left = static_cast<float>(luaL_optnumber(L, 2, 0));
    const float right = static_cast<float>(luaL_optnumber(L, 3, 0));
    const float top = static_cast<float>(luaL_optnumber(L, 4, 0));
    const float bottom = static_cast<float>(luaL_optnumber(L, 5, 0));
    if (const Actor* parent = a->getParent()) {
        a->setPosition(left, top);
        a->setSize(parent->getWidth() - (left + right), parent->getHeight() - (top + bottom));
    }
    return luaUnit::returnSelf(L);
}

int setScale(lua_State* L) {
    Actor* a = luaUnit::actorArgument(L, 1);
    // Only real numbers: a numeric string is refused here, unlike elsewhere.
    if (lua_type(L, 2) != LUA_TNUMBER)
        throw std::invalid_argument("scale: bad #1");
    const float sx = static_cast<float>(lua_tonumber(L, 2));
    if (lua_type(L, 3) == LUA_TNUMBER)
        a->setScale(sx, static_cast<float>(lua_tonumber(L, 3)));
    else
        a->setScale(sx);
    return luaUnit::returnSelf(L);
}

// The anchor point's fractional part is added (fmodf keeps the sign), so
// that the anchor lands on a whole pixel.
void roundPosition(Actor* a) {
    const Vector2& pos = a->getPosition();
    const Vector2& size = a->getSize();
    const Vector2& anchor = a->getAnchor();
    const float ax = size.x * anchor.x + pos.x;
    const float ay = size.y * anchor.y + pos.y;
    a->setPosition(pos.x + std::fmod(ax, 1.0f), pos.y + std::fmod(ay, 1.0f));
}

}  // namespace

void bindActorGeometry(ActorLuaClass& c) {
    c.addFunction("getX", [](Actor* a) { return a->getX(); });
    c.addChained("setX", [](Actor* a, float x) { a->setX(x); });
    c.addFunction("getY", [](Actor* a) { return a->getY(); });
    c.addChained("setY", [](Actor* a, float y) { a->setY(y); });
    c.addChained("setPosition", [](Actor* a, float x, float y) { a->setPosition(x, y); });
    c.addChained("incPosition", [](Actor* a, float dx, float dy) { a->setPosition(a->getX() + dx, a->getY() + dy); });
    c.addChained("setSize", [](Actor* a, float w, float h) { a->setSize(w, h); });
    c.addChained("incSize", [](Actor* a, float dw, float dh) { a->setSize(a->getWidth() + dw, a->getHeight() + dh); });
    c.addFunction("alignClient", &alignClient);
    c.addFunction("setPosForAnchor", [](lua_State* L) -> int {
        Actor* a = luaUnit::actorArgument(L, 1);
        const float ax = static_cast<float>(luaL_optnumber(L, 2, 0));
        const float ay = static_cast<float>(luaL_optnumber(L, 3, 0));
        a->setPosition(a->getX() + a->getWidth() * ax, a->getY() + a->getHeight() * ay);
        return luaUnit::returnSelf(L);
    });
    c.addFunction("alignPosAnchor", [](lua_State* L) -> int {
        Actor* a = luaUnit::actorArgument(L, 1);
        const float fx = static_cast<float>(luaL_optnumber(L, 2, 0));
        const float fy = static_cast<float>(luaL_optnumber(L, 3, 0));
        if (const Actor* parent = a->getParent())
            a->setPosition(parent->getWidth() * fx, parent->getHeight() * fy);
        return luaUnit::returnSelf(L);
    });
    c.addChained("setAnchor", [](Actor* a, float x, float y) { a->setAnchor(x, y); });
    c.addChained("setAnchorInPixels", [](Actor* a, float x, float y) { a->setAnchorInPixels(x, y); });
    c.addChained("setRotation", [](Actor* a, float radians) { a->setRotation(radians); });
    c.addFunction("getRotation", [](Actor* a) { return a->getRotation(); });
    c.addChained("setRotationDegrees", [](Actor* a, float degrees) { a->setRotationDegrees(degrees); });
    c.addFunction("getRotationDegrees", [](Actor* a) { return a->getRotation() / 3.1415927f * 180.0f; });
    c.addFunction("getW", [](Actor* a) { return a->getWidth(); });
    c.addChained("setW", [](Actor* a, float w) { a->setWidth(w); });
    c.addFunction("getH", [](Actor* a) { return a->getHeight(); });
    c.addChained("setH", [](Actor* a, float h) { a->setHeight(h); });
    c.addFunction("setScale", &setScale);
    c.addChained("setScaleX", [](Actor* a, float x) { a->setScaleX(x); });
    c.addChained("setScaleY", [](Actor* a, float y) { a->setScaleY(y); });
    c.addFunction("getScaleX", [](Actor* a) { return a->getScaleX(); });
    c.addFunction("getScaleY", [](Actor* a) { return a->getScaleY(); });
    c.addFunction("getScaledW", [](Actor* a) { return a->getScaleX() * a->getWidth(); });
    c.addFunction("getScaledH", [](Actor* a) { return a->getScaleY() * a->getHeight(); });
    c.addChained("setAlpha", [](Actor* a, lua_Integer alpha) {
        a->setAlpha(static_cast<uint8_t>(std::clamp<lua_Integer>(alpha, 0, 255)));
    });
    c.addFunction("getAlpha", [](Actor* a) { return static_cast<lua_Integer>(a->getAlpha()); });
    c.addChained("setPriority", [](Actor* a, lua_Integer priority) {
        a->setPriority(static_cast<short>(static_cast<uint16_t>(priority)));
    });
    c.addFunction("getPriority", [](Actor* a) { return static_cast<lua_Integer>(a->getPriority()); });
    c.addFunction("getName", [](Actor* a) { return a->getName(); });
    c.addChained("setName", [](Actor* a, std::string name) { a->setName(name); });
    c.addFunction("getVisible", [](Actor* a) { return a->getVisible(); });
    c.addChained("setVisible", [](Actor* a, bool visible) { a->setVisible(visible); });
    c.addChained("setCull", [](Actor* a, bool cull) { a->setCull(cull); });
    c.addFunction("getTouchEnabled", [](Actor* a) { return a->getTouchEnabled(); });
    c.addChained("setTouchEnabled", [](Actor* a, bool enabled) { a->setTouchEnabled(enabled); });
    c.addFunction("getPressed", [](Actor* a) { return static_cast<lua_Integer>(a->getPressed()); });
    c.addFunction("getOvered", [](Actor* a) { return static_cast<lua_Integer>(a->getOvered()); });
    c.addChained("roundPosition", [](Actor* a) { roundPosition(a); });
}

}  // namespace engine
