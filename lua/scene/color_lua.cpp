// oxy.Color: a colour value that scripts share by reference (setters change
// it in place) and copy explicitly (the constructor, lerp, the operators).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "lua/scene/color_lua.h"

namespace lua::scene {
namespace {

// A fraction 0..1 to a channel, rounded to nearest.
uint8_t channelFromFraction(float fraction) {
    const float v = fraction * 255.0f;
    if (v < 0.0f)
        return 0;
    if (v > 255.0f)
        return 255;
    if (std::isnan(v))
        return 0;
    return static_cast<uint8_t>(static_cast<int>(v + 0.5f));
}

// d * t + s truncated, keeping the low 8 bits: t is not clamped, so values
// outside 0..1 wrap. A result too large for an integer (a huge or infinite
// t) would be undefined to convert; it gives 0.
uint8_t lerpChannel(uint8_t self, uint8_t other, float t) {
    const int d = int(other) - int(self);
    const float v = float(d) * t + float(self);
    if (!std::isfinite(v) || std::fabs(v) >= 9.0e18f)
        return 0;
    return static_cast<uint8_t>(static_cast<uint64_t>(static_cast<int64_t>(v)));
}

engine::Color lerp(const engine::Color& self, const engine::Color& other, float t) {
    return engine::Color(lerpChannel(self.r(), other.r(), t), lerpChannel(self.g(), other.g(), t),
                 lerpChannel(self.b(), other.b(), t), lerpChannel(self.a(), other.a(), t));
}

uint8_t addChannel(uint8_t a, uint8_t b) { return static_cast<uint8_t>(std::min(int(a) + int(b), 255)); }
uint8_t subChannel(uint8_t a, uint8_t b) { return static_cast<uint8_t>(std::max(int(a) - int(b), 0)); }
uint8_t mulChannel(uint8_t a, uint8_t b) { return static_cast<uint8_t>(unsigned(a) * unsigned(b) / 255u); }

template <uint8_t (*Op)(uint8_t, uint8_t)>
engine::Color perChannel(const engine::Color& x, const engine::Color& y) {
    return engine::Color(Op(x.r(), y.r()), Op(x.g(), y.g()), Op(x.b(), y.b()), Op(x.a(), y.a()));
}

}  // namespace

void ColorClass::init() {
    using namespace engine;
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginClass<Color>("Color")
        .addConstructor([](lua_State* L) -> int {
            // Slot 1 is the static table; the value (or nothing) follows.
            pushColor(L, colorFromLua(L, 2));
            return 1;
        })
        .addFunction("getRGBA", [](const Color* c) { return static_cast<lua_Integer>(c->vertexWord()); })
        .addChained("setRGBA",
                    [](Color* c, lua_Integer v) { *c = Color::fromVertexWord(static_cast<uint32_t>(v)); })
        .addFunction("getAlpha", [](const Color* c) { return static_cast<lua_Integer>(c->a()); })
        .addChained("setAlpha", [](Color* c, lua_Integer v) { c->setA(static_cast<uint8_t>(v)); })
        .addFunction("lerp",
                     [](lua_State* L) -> int {
                         const Color self = *LuaIntf::CppObject::fetch<Color>(L, 1, true);
                         const Color other = colorFromLua(L, 2);
                         const float t = static_cast<float>(luaL_checknumber(L, 3));
                         pushColor(L, lerp(self, other, t));
                         return 1;
                     })
        .addChained("setFloat",
                    [](Color* c, float r, float g, float b, float a) {
                        *c = Color(channelFromFraction(r), channelFromFraction(g), channelFromFraction(b),
                                   channelFromFraction(a));
                    })
        .addMetaFunction("__eq", [](const Color* x, const Color& y) { return *x == y; })
        .addMetaFunction("__add", [](const Color* x, const Color& y) { return perChannel<addChannel>(*x, y); })
        .addMetaFunction("__sub", [](const Color* x, const Color& y) { return perChannel<subChannel>(*x, y); })
        .addMetaFunction("__mul", [](const Color* x, const Color& y) { return perChannel<mulChannel>(*x, y); })
        .endClass()
        .endModule();
}

}  // namespace lua::scene
