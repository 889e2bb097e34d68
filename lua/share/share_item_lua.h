#pragma once
// Lua values and shared items. A value becomes an item completely before
// any container changes, so a failed conversion changes nothing; every
// failure is a std::runtime_error (never a Lua error), so that a caller
// holding the store lock always releases it:
//   "type none not supported", "type nil not supported", "type function not
//   supported", "type lightuserdata not supported", "type thread not
//   supported", "type userdata not supported" for values of those kinds;
//   "string expected, got <type>" for a table key that is neither a string
//   nor a number; "structure contains itself" for a table that holds itself
//   or a container that holds itself, "structure nested too deeply" past
//   kMaxShareNesting levels.
#include <lua.hpp>

#include <string>

#include "data/share/share_struct_item.h"

namespace lua::share {

inline constexpr int kMaxShareNesting = 200;

// The value at `index` (an index above the top is no value at all): a
// boolean, an integer (a number with an integral value from -2^31 to
// 2^31 - 1), a number (any other), a string, a new map copied from a table
// (number keys in their Lua string form), or the container of a Map, Queue
// or Vector userdata, shared.
vek::ShareStructItem itemFromLua(lua_State* L, int index);

// A map key: a string as it is, a number in its Lua string form (1 gives
// "1", 2.0 gives "2.0"). False for any other value.
bool keyFromLua(lua_State* L, int index, std::string& key);

// Pushes exactly one value: nil; an integer from -2^31 + 1 to 2^31 - 2 as a
// Lua integer, other integers as floats; a float; a boolean; a string; a
// container as a new Map, Vector or Queue userdata sharing it.
void pushItem(lua_State* L, const vek::ShareStructItem& item);

// Pushes a plain value that shares nothing with the store: containers become
// new tables, deeply (a map by its keys, a vector or queue as 1 to n).
void pushItemCopy(lua_State* L, const vek::ShareStructItem& item);

}  // namespace lua::share
