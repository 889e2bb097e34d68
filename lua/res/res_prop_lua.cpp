/*
 * Gives scripts an options object whose setters each convert one Lua argument and store it in the
 * C++ object. The argument helpers turn loosely typed values into the stored numbers, and raise a
 * Lua error for what they refuse. A shared wrapper fetches the object, runs the conversion and
 * returns the object.
 */
#include "lua/res/res_prop_lua.h"

#include <string>

#include "engine/core/text.h"
#include "lua/kit/lua_kit.h"
#include "lua/scene/color_lua.h"

namespace lua::res {
namespace {

// Every setter reads its argument completely before it stores anything, so
// that a raised error leaves the options as they were.

int8_t maskRedArgument(lua_State* L) {
    // Booleans give 1 or 0; a number keeps its low byte, read as signed, so 255 is stored as -1
    // and 200 as -56.
    if (lua_type(L, 2) == LUA_TBOOLEAN)
        return lua_toboolean(L, 2) ? 1 : 0;
    return static_cast<int8_t>(static_cast<uint8_t>(luaL_checkinteger(L, 2) & 0xFF));
}

int32_t trimArgument(lua_State* L) {
    // Testing the type first sends the text "1" to the word comparison, which refuses it, though
    // Lua could convert it to a number.
    switch (lua_type(L, 2)) {
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, 2, &length);
        const std::string mode = engine::lower(std::string(text, length));
        if (mode == "alpha")
            return 1;
        if (mode == "black")
            return 2;
        return luaL_argerror(L, 2, "bad value");
    }
    case LUA_TBOOLEAN:
        return lua_toboolean(L, 2) ? 1 : 0;
    default: {
        const auto mode = static_cast<int32_t>(static_cast<uint32_t>(luaL_checkinteger(L, 2)));
        if (mode < 0 || mode > 2)
            return luaL_argerror(L, 2, "bad value");
        return mode;
    }
    }
}

// The key's colour number: alpha + 256 red + 65536 green + 16777216 blue.
uint32_t backgroundNumber(const engine::Color& c) {
    // Each channel is widened before the shift, so that a blue of 128 or more does not reach an
    // int's sign bit. Opaque red gives 255 + 256 * 255 = 65535.
    return uint32_t(c.a()) | (uint32_t(c.r()) << 8) | (uint32_t(c.g()) << 16) | (uint32_t(c.b()) << 24);
}

template <class Set>
auto setter(Set set) {
    return [set](lua_State* L) -> int {
        bundle::ResCollectorProp* options = LuaIntf::CppObject::fetch<bundle::ResCollectorProp>(L, 1);
        set(L, *options);
        // Dropping the arguments leaves the object itself as the result, so that calls can be
        // chained.
        lua_settop(L, 1);
        return 1;
    };
}

}  // namespace

// The flag setters follow Lua truth: nil or a missing argument clears the flag, while 0 sets it.
void ResPropClass::init() {
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginClass<bundle::ResCollectorProp>("ResProp")
        .addConstructor([](lua_State* L) -> int {
            LuaIntf::pushValueCopy<bundle::ResCollectorProp>(L, bundle::ResCollectorProp());
            return 1;
        })
        .addFunction("setMaskRed", setter([](lua_State* L, bundle::ResCollectorProp& o) { o.maskRed = maskRedArgument(L); }))
        .addFunction("setAlpha", setter([](lua_State* L, bundle::ResCollectorProp& o) { o.alpha = lua_toboolean(L, 2) != 0; }))
        .addFunction("setBackground", setter([](lua_State* L, bundle::ResCollectorProp& o) {
                         o.background = backgroundNumber(lua::scene::colorFromLua(L, 2));
                     }))
        .addFunction("setTrim", setter([](lua_State* L, bundle::ResCollectorProp& o) { o.trim = trimArgument(L); }))
        .addFunction("setScale", setter([](lua_State* L, bundle::ResCollectorProp& o) {
                         o.scale = static_cast<float>(luaL_checknumber(L, 2));
                     }))
        .addFunction("setLossless",
                     setter([](lua_State* L, bundle::ResCollectorProp& o) { o.lossless = lua_toboolean(L, 2) != 0; }))
        .endClass();
}

}  // namespace lua::res
