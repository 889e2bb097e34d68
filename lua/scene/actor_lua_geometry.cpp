// oxy.Actor: position, size, anchor, rotation, scale, alpha, priority, name
// and the visibility and touch flags.
#include <algorithm>
#include <cmath>
#include <string>

#include "lua/scene/actor_lua.h"
#include "lua/scene/actor_lua_members.h"

namespace lua::scene {
namespace {

// Fits the actor into its parent with the given margins, in the order left, right, top, bottom,
// each 0 when omitted. In an 800 x 600 parent, margins 10, 20, 5, 15 give position (10, 5) and
// size 770 x 580. Without a parent nothing changes. The size is not held at zero, so margins wider
// than the parent pass a negative size on.
int alignClient(lua_State* L) {
    engine::Actor* a = actorArgument(L, 1);
    const float left = static_cast<float>(luaL_optnumber(L, 2, 0));
    const float right = static_cast<float>(luaL_optnumber(L, 3, 0));
    const float top = static_cast<float>(luaL_optnumber(L, 4, 0));
    const float bottom = static_cast<float>(luaL_optnumber(L, 5, 0));
    if (const engine::Actor* parent = a->getParent()) {
        a->setPosition(left, top);
        a->setSize(parent->getWidth() - (left + right), parent->getHeight() - (top + bottom));
    }
    return returnSelf(L);
}

int setScale(lua_State* L) {
    engine::Actor* a = actorArgument(L, 1);
    // Only real numbers: a numeric string is refused here, unlike elsewhere.
    if (lua_type(L, 2) != LUA_TNUMBER)
        return luaL_argerror(L, 2, "scale: bad #1");
    const float sx = static_cast<float>(lua_tonumber(L, 2));
    // A third argument that is not a real number, a numeric string included, counts as left out,
    // and the one value goes to the single-argument setScale.
    if (lua_type(L, 3) == LUA_TNUMBER)
        a->setScale(sx, static_cast<float>(lua_tonumber(L, 3)));
    else
        a->setScale(sx);
    return returnSelf(L);
}

// The anchor point's fractional part is added (fmodf keeps the sign), so
// that the anchor lands on a whole pixel.
void roundPosition(engine::Actor* a) {
    const engine::Vector2& pos = a->getPosition();
    const engine::Vector2& size = a->getSize();
    const engine::Vector2& anchor = a->getAnchor();
    const float ax = size.x * anchor.x + pos.x;
    const float ay = size.y * anchor.y + pos.y;
    a->setPosition(pos.x + std::fmod(ax, 1.0f), pos.y + std::fmod(ay, 1.0f));
}

}  // namespace

// Members whose trailing arguments may be left out take lua_State and read them with a default of
// 0; the others leave argument checks to the kit through their typed parameters.
void bindActorGeometry(ActorLuaClass& c) {
    c.addFunction("getX", [](engine::Actor* a) { return a->getX(); });
    c.addChained("setX", [](engine::Actor* a, float x) { a->setX(x); });
    c.addFunction("getY", [](engine::Actor* a) { return a->getY(); });
    c.addChained("setY", [](engine::Actor* a, float y) { a->setY(y); });
    c.addChained("setPosition", [](engine::Actor* a, float x, float y) { a->setPosition(x, y); });
    // Both axes go through one setPosition call, so the actor never stands at a half-made position
    // between two setters.
    c.addChained("incPosition",
                 [](engine::Actor* a, float dx, float dy) { a->setPosition(a->getX() + dx, a->getY() + dy); });
    c.addChained("setSize", [](engine::Actor* a, float w, float h) { a->setSize(w, h); });
    c.addChained("incSize",
                 [](engine::Actor* a, float dw, float dh) { a->setSize(a->getWidth() + dw, a->getHeight() + dh); });
    c.addFunction("alignClient", &alignClient);
    // Moves the actor by a fraction of its own size, counted from where it stands now. At x 10 and
    // width 200, a fraction of 0.5 gives 110, and a second call gives 210, so repeating it is not
    // harmless.
    c.addFunction("setPosForAnchor", [](lua_State* L) -> int {
        engine::Actor* a = actorArgument(L, 1);
        const float ax = static_cast<float>(luaL_optnumber(L, 2, 0));
        const float ay = static_cast<float>(luaL_optnumber(L, 3, 0));
        a->setPosition(a->getX() + a->getWidth() * ax, a->getY() + a->getHeight() * ay);
        return returnSelf(L);
    });
    // Places the actor at a fraction of the parent's size: 0.5, 0.5 in an 800 x 600 parent gives
    // (400, 300). The old position plays no part, so a repeated call gives the same result.
    // Without a parent the actor stays put.
    c.addFunction("alignPosAnchor", [](lua_State* L) -> int {
        engine::Actor* a = actorArgument(L, 1);
        const float fx = static_cast<float>(luaL_optnumber(L, 2, 0));
        const float fy = static_cast<float>(luaL_optnumber(L, 3, 0));
        if (const engine::Actor* parent = a->getParent())
            a->setPosition(parent->getWidth() * fx, parent->getHeight() * fy);
        return returnSelf(L);
    });
    // The anchor is a fraction of the actor's size, 0.5 being the middle; setAnchorInPixels takes
    // the same point in pixels.
    c.addChained("setAnchor", [](engine::Actor* a, float x, float y) { a->setAnchor(x, y); });
    c.addChained("setAnchorInPixels", [](engine::Actor* a, float x, float y) { a->setAnchorInPixels(x, y); });
    c.addChained("setRotation", [](engine::Actor* a, float radians) { a->setRotation(radians); });
    c.addFunction("getRotation", [](engine::Actor* a) { return a->getRotation(); });
    c.addChained("setRotationDegrees", [](engine::Actor* a, float degrees) { a->setRotationDegrees(degrees); });
    // The engine's getter gives radians, so they are converted here: 1.5707964 comes out as about
    // 90. Being float arithmetic, a value set in degrees may come back slightly off.
    c.addFunction("getRotationDegrees", [](engine::Actor* a) { return a->getRotation() / 3.1415927f * 180.0f; });
    c.addFunction("getW", [](engine::Actor* a) { return a->getWidth(); });
    c.addChained("setW", [](engine::Actor* a, float w) { a->setWidth(w); });
    c.addFunction("getH", [](engine::Actor* a) { return a->getHeight(); });
    c.addChained("setH", [](engine::Actor* a, float h) { a->setHeight(h); });
    c.addFunction("setScale", &setScale);
    c.addChained("setScaleX", [](engine::Actor* a, float x) { a->setScaleX(x); });
    c.addChained("setScaleY", [](engine::Actor* a, float y) { a->setScaleY(y); });
    c.addFunction("getScaleX", [](engine::Actor* a) { return a->getScaleX(); });
    c.addFunction("getScaleY", [](engine::Actor* a) { return a->getScaleY(); });
    // Only the actor's own scale counts, not that of its ancestors: width 200 at scale 1.5 gives
    // 300. A negative scale gives a negative width.
    c.addFunction("getScaledW", [](engine::Actor* a) { return a->getScaleX() * a->getWidth(); });
    c.addFunction("getScaledH", [](engine::Actor* a) { return a->getScaleY() * a->getHeight(); });
    c.addChained("setAlpha", [](engine::Actor* a, lua_Integer alpha) {
        // The clamp works on the full Lua integer before the cast. Casting first would wrap 300 to
        // 44, while clamping gives 255; -5 gives 0.
        a->setAlpha(static_cast<uint8_t>(std::clamp<lua_Integer>(alpha, 0, 255)));
    });
    c.addFunction("getAlpha", [](engine::Actor* a) { return static_cast<lua_Integer>(a->getAlpha()); });
    c.addChained("setPriority", [](engine::Actor* a, lua_Integer priority) {
        // Priority is not clamped as alpha is: its low 16 bits are read as signed. Values from
        // -32768 to 32767 survive, while 40000 turns into -25536 and would reverse the order a
        // script meant.
        a->setPriority(static_cast<short>(static_cast<uint16_t>(priority)));
    });
    c.addFunction("getPriority", [](engine::Actor* a) { return static_cast<lua_Integer>(a->getPriority()); });
    c.addFunction("getName", [](engine::Actor* a) { return a->getName(); });
    c.addChained("setName", [](engine::Actor* a, std::string name) { a->setName(name); });
    c.addFunction("getVisible", [](engine::Actor* a) { return a->getVisible(); });
    c.addChained("setVisible", [](engine::Actor* a, bool visible) { a->setVisible(visible); });
    c.addChained("setCull", [](engine::Actor* a, bool cull) { a->setCull(cull); });
    c.addFunction("getTouchEnabled", [](engine::Actor* a) { return a->getTouchEnabled(); });
    c.addChained("setTouchEnabled", [](engine::Actor* a, bool enabled) { a->setTouchEnabled(enabled); });
    // Scripts get a number here and from getOvered, not a boolean. Since 0 counts as true in Lua,
    // a condition has to compare the value with 0.
    c.addFunction("getPressed", [](engine::Actor* a) { return static_cast<lua_Integer>(a->getPressed()); });
    c.addFunction("getOvered", [](engine::Actor* a) { return static_cast<lua_Integer>(a->getOvered()); });
    c.addChained("roundPosition", [](engine::Actor* a) { roundPosition(a); });
}

}  // namespace lua::scene
