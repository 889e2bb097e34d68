// oxy.AffineTransform: a 2D affine transform value. Every Lua value owns its
// own six floats; the in-place operations change that value and return it,
// the others return a new one. All arithmetic is single precision on the
// stored fields, the arguments rounded to floats first.
#include "lua/scene/affine_transform_lua.h"

#include <cmath>

#include "engine/core/geometry.h"
#include "engine/scene/actor.h"
#include "lua/kit/lua_kit.h"

namespace lua::scene {
namespace {

// The point is moved by (tx, ty) first, then mapped by the transform.
void translate(engine::AffineTransform& t, float tx, float ty) {
    t.x = (t.a * tx + t.c * ty) + t.x;
    t.y = (t.b * tx + t.d * ty) + t.y;
}

// The point is scaled first, then mapped by the transform.
void scale(engine::AffineTransform& t, float sx, float sy) {
    t.a *= sx;
    t.b *= sx;
    t.c *= sy;
    t.d *= sy;
}

// The transform first, then a turn about the origin that takes the
// translation with it; a positive angle turns (1, 0) toward (0, 1).
void rotate(engine::AffineTransform& t, float angle) {
    const float s = std::sin(angle);
    const float k = std::cos(angle);
    t = engine::AffineTransform(t.a * k - t.b * s, t.a * s + t.b * k, t.c * k - t.d * s, t.c * s + t.d * k,
                        t.x * k - t.y * s, t.x * s + t.y * k);
}

template <class Change>
engine::AffineTransform changedCopy(const engine::AffineTransform& t, Change change) {
    engine::AffineTransform copy = t;
    change(copy);
    return copy;
}

// Six numbers, or none at all for the identity.
int construct(lua_State* L) {
    // Slot 1 is the static table.
    bool given = false;
    for (int i = 2; i <= 7; ++i)
        given = given || !lua_isnoneornil(L, i);
    engine::AffineTransform t;
    if (given) {
        float fields[6];
        for (int i = 0; i < 6; ++i)
            fields[i] = static_cast<float>(luaL_checknumber(L, i + 2));
        t = engine::AffineTransform(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
    }
    LuaIntf::pushValueCopy<engine::AffineTransform>(L, t);
    return 1;
}

}  // namespace

void AffineTransformClass::init() {
    using engine::AffineTransform;
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginClass<AffineTransform>("AffineTransform")
        .addConstructor(&construct)
        .addChained("identity", [](AffineTransform* t) { *t = AffineTransform::identity(); })
        .addChained("translate", [](AffineTransform* t, float tx, float ty) { translate(*t, tx, ty); })
        .addFunction("translated",
                     [](const AffineTransform* t, float tx, float ty) {
                         return changedCopy(*t, [&](AffineTransform& c) { translate(c, tx, ty); });
                     })
        .addChained("scale", [](AffineTransform* t, float sx, float sy) { scale(*t, sx, sy); })
        .addFunction("scaled",
                     [](const AffineTransform* t, float sx, float sy) {
                         return changedCopy(*t, [&](AffineTransform& c) { scale(c, sx, sy); });
                     })
        .addChained("rotate", [](AffineTransform* t, float angle) { rotate(*t, angle); })
        .addFunction("rotated",
                     [](const AffineTransform* t, float angle) {
                         return changedCopy(*t, [&](AffineTransform& c) { rotate(c, angle); });
                     })
        .addChained("invert", [](AffineTransform* t) { *t = engine::invertTransform(*t); })
        .addFunction("inverted", [](const AffineTransform* t) { return engine::invertTransform(*t); })
        // A * B maps a point through A first, then through B.
        .addMetaFunction("__mul",
                         [](const AffineTransform* first, const AffineTransform& then) {
                             return AffineTransform::combine(then, *first);
                         })
        .addFunction("transform",
                     [](const AffineTransform* t, float px, float py) {
                         const engine::Vector2 p = t->transform(engine::Vector2(px, py));
                         return std::tuple<float, float>(p.x, p.y);
                     })
        .addVariable("a", &AffineTransform::a)
        .addVariable("b", &AffineTransform::b)
        .addVariable("c", &AffineTransform::c)
        .addVariable("d", &AffineTransform::d)
        .addVariable("x", &AffineTransform::x)
        .addVariable("y", &AffineTransform::y)
        .addChained("setA", [](AffineTransform* t, float v) { t->a = v; })
        .addChained("setB", [](AffineTransform* t, float v) { t->b = v; })
        .addChained("setC", [](AffineTransform* t, float v) { t->c = v; })
        .addChained("setD", [](AffineTransform* t, float v) { t->d = v; })
        .addChained("setX", [](AffineTransform* t, float v) { t->x = v; })
        .addChained("setY", [](AffineTransform* t, float v) { t->y = v; })
        .addChained("setXY",
                    [](AffineTransform* t, float x, float y) {
                        t->x = x;
                        t->y = y;
                    })
        .endClass()
        .endModule();
}

}  // namespace lua::scene
