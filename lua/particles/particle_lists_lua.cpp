/*
 * Reads script arguments from a given stack slot up to the top into vectors of sizes, frame
 * numbers or colours. The three readers share one walk over a table or loose values; colours leave
 * that walk when several values are given, and are then built from groups of four numbers.
 */
#include "lua/particles/particle_lists_lua.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "lua/scene/color_lua.h"

namespace lua::particles {
namespace {

// Calls read(L, index) for every element: of the one table at `first`, or
// of the values from `first` to the top.
template <class Read>
void forEachElement(lua_State* L, int first, Read read) {
    const int top = lua_gettop(L);
    // A table is unpacked only when it is the sole argument; followed by other values, it is
    // handed to read as an element itself.
    if (top == first && lua_istable(L, first)) {
        for (lua_Integer i = 1;; ++i) {
            if (lua_geti(L, first, i) == LUA_TNIL) {
                lua_pop(L, 1);
                return;
            }
            read(L, lua_gettop(L));
            lua_pop(L, 1);
        }
    }
    for (int i = first; i <= top; ++i)
        read(L, i);
}

uint8_t component(lua_Number value) {
    const double scaled = std::trunc(value * 255 + 0.5);
    // Written as a negation so that NaN, for which the comparison is false, gives 0 too. An input
    // of 0.5 scales to 128.
    if (!(scaled > 0))
        return 0;
    return static_cast<uint8_t>(std::clamp(scaled, 0.0, 255.0));
}

}  // namespace

std::vector<float> sizesFrom(lua_State* L, int first) {
    std::vector<float> sizes;
    forEachElement(L, first, [&](lua_State* S, int i) { sizes.push_back(static_cast<float>(luaL_checknumber(S, i))); });
    return sizes;
}

std::vector<uint16_t> framesFrom(lua_State* L, int first) {
    std::vector<uint16_t> frames;
    forEachElement(L, first,
                   [&](lua_State* S, int i) { frames.push_back(static_cast<uint16_t>(luaL_checkinteger(S, i))); });
    return frames;
}

std::vector<engine::Color> colorsFrom(lua_State* L, int first) {
    std::vector<engine::Color> colors;
    const int count = lua_gettop(L) - first + 1;
    // No argument gives an empty list; a single one is a table of colours or one colour value.
    if (count <= 1) {
        forEachElement(L, first, [&](lua_State* S, int i) { colors.push_back(lua::scene::colorFromLua(S, i)); });
        return colors;
    }
    if (count % 4 != 0)
        throw std::invalid_argument("expected 4 color components");
    for (int i = first; i + 3 <= lua_gettop(L); i += 4)
        colors.emplace_back(component(luaL_checknumber(L, i)), component(luaL_checknumber(L, i + 1)),
                            component(luaL_checknumber(L, i + 2)), component(luaL_checknumber(L, i + 3)));
    return colors;
}

}  // namespace lua::particles
