#pragma once
// Argument conversions shared by the tween members.
#include <lua.hpp>

#include <cstdint>

namespace lua::events::tween_args {

// A millisecond argument: the number as a float, plus 0.5 in float
// arithmetic, truncated toward zero (2.5 -> 3, -0.7 -> 0, -1.7 -> -1).
// NaN gives 0 and values beyond the int range stop at its ends.
int32_t roundMs(lua_Number value);

// The low 32 bits of an integer, as a signed value.
inline int32_t low32(lua_Integer value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// The elapsed time as scripts read it: above 1073741824 reads 1073741823,
// anything else truncated toward zero (and kept within the int range).
int32_t elapsedMs(double elapsed);

}  // namespace lua::events::tween_args
