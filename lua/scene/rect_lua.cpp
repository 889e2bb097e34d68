// oxy.RectF: a float rectangle value. Setters and clip change the object in
// place, so every Lua variable holding it sees the change; all arithmetic
// is done in single precision on the stored values.
#include <algorithm>

#include "lua/scene/rect_lua.h"

namespace lua::scene {
namespace {

// True when the spans overlap by more than zero on both axes, so rectangles that merely share an
// edge do not intersect: x spans 0 to 10 and 10 to 15 give min(10, 15) - max(0, 10) = 0.
bool intersects(const engine::RectF& a, const engine::RectF& b) {
    const float overlapX = std::min(a.pos.x + a.size.x, b.pos.x + b.size.x) - std::max(a.pos.x, b.pos.x);
    const float overlapY = std::min(a.pos.y + a.size.y, b.pos.y + b.size.y) - std::max(a.pos.y, b.pos.y);
    return overlapX > 0.0f && overlapY > 0.0f;
}

// The left and top edges belong to the rectangle, the right and bottom edges do not: with x 0 and
// width 10, px 0 is inside and px 10 is outside. A zero or negative size therefore contains no
// point.
bool pointIn(const engine::RectF& r, float px, float py) {
    return px >= r.pos.x && px < r.pos.x + r.size.x && py >= r.pos.y && py < r.pos.y + r.size.y;
}

// Not clamped: a rectangle that does not overlap leaves a zero or negative
// size, which isEmpty reports.
void clip(engine::RectF& self, const engine::RectF& other) {
    // All four edges are worked out before self is written, so clipping a rectangle by itself
    // still reads the old values.
    const float x = std::max(self.pos.x, other.pos.x);
    const float y = std::max(self.pos.y, other.pos.y);
    const float right = std::min(self.pos.x + self.size.x, other.pos.x + other.size.x);
    const float bottom = std::min(self.pos.y + self.size.y, other.pos.y + other.size.y);
    // Edges go back to a position and size here. On x, 0 to 10 clipped by 4 to 14 gives x 4 and
    // width 10 - 4 = 6; clipped by 15 to 20 it gives x 15 and width 10 - 15 = -5.
    self = engine::RectF(x, y, right - x, bottom - y);
}

}  // namespace

// Only position and size are stored; right, bottom and centre are computed at each call. Setting x
// or y therefore moves the whole rectangle with its size kept, and setting w or h moves the right
// or bottom edge while the left and top stay.
void RectFClass::init() {
    using namespace engine;
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginClass<RectF>("RectF")
        .addConstructor([](lua_State* L) -> int {
            // Script arguments are not read here; a new rectangle gets its values through the
            // setters.
            pushRectF(L, RectF());
            return 1;
        })
        .addFunction("getX", [](const RectF* r) { return r->pos.x; })
        .addFunction("getY", [](const RectF* r) { return r->pos.y; })
        .addFunction("getW", [](const RectF* r) { return r->size.x; })
        .addFunction("getH", [](const RectF* r) { return r->size.y; })
        .addFunction("getLeft", [](const RectF* r) { return r->pos.x; })
        .addFunction("getTop", [](const RectF* r) { return r->pos.y; })
        .addFunction("getRight", [](const RectF* r) { return r->pos.x + r->size.x; })
        .addFunction("getBotton", [](const RectF* r) { return r->pos.y + r->size.y; })
        .addFunction("getCenterX", [](const RectF* r) { return r->pos.x + 0.5f * r->size.x; })
        .addFunction("getCenterY", [](const RectF* r) { return r->pos.y + 0.5f * r->size.y; })
        .addChained("set", [](RectF* r, float x, float y, float w, float h) { *r = RectF(x, y, w, h); })
        .addChained("setPosition", [](RectF* r, float x, float y) { r->pos = Vector2(x, y); })
        .addChained("setSize", [](RectF* r, float w, float h) { r->size = Vector2(w, h); })
        .addChained("setX", [](RectF* r, float x) { r->pos.x = x; })
        .addChained("setY", [](RectF* r, float y) { r->pos.y = y; })
        .addChained("setW", [](RectF* r, float w) { r->size.x = w; })
        .addChained("setH", [](RectF* r, float h) { r->size.y = h; })
        .addFunction("isEmpty", [](const RectF* r) { return r->isEmpty(); })
        .addFunction("isIntersecting", [](const RectF* r, const RectF& other) { return intersects(*r, other); })
        .addFunction("pointIn", [](const RectF* r, float px, float py) { return pointIn(*r, px, py); })
        .addChained("clip", [](RectF* r, const RectF& other) { clip(*r, other); })
        .endClass()
        .endModule();
}

}  // namespace lua::scene
