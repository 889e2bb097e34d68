#pragma once
// The list arguments of oxy.Particles: one table (read up to its first nil),
// one value, or several values; colours also as groups of four components
// from 0 to 1. Each list is read whole before it replaces the emitter's, so
// a bad element leaves the old list.
#include <lua.hpp>

#include <cstdint>
#include <vector>

#include "engine/core/color.h"

namespace lua::particles {

// From slot `first` to the top of the stack.
std::vector<float> sizesFrom(lua_State* L, int first);
std::vector<uint16_t> framesFrom(lua_State* L, int first);
// Components not in groups of four: std::invalid_argument "expected 4 color components".
std::vector<engine::Color> colorsFrom(lua_State* L, int first);

}  // namespace lua::particles
