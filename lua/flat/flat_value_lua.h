#pragma once
// How flat-memory values meet Lua: pushed as objects of their Lua class
// (Value for scalars and strings, ValueMap, ValueArray, ValueQueue,
// ValueLogList), read back from such objects, and converted to and from
// plain Lua values and tables.
//
// Conversion errors are raised before any byte is written and unwind the
// image locks they pass (Lua errors are C++ exceptions in this build).
#include <lua.hpp>

#include <string>

#include "data/flat/value_base.h"

namespace lua::flat {

// A string, or a number in its Lua text form, read from a copy so that the
// value itself stays as it is (keys of a table walk among them). Anything
// else is Lua's argument error for an argument of the call (a slot counted
// from the bottom), std::runtime_error "string expected, got <type>" for a
// slot counted from the top.
std::string textOf(lua_State* L, int index);

// The value as a Lua value: scalars as booleans, integers and strings,
// containers as objects that share the container (used in place).
void pushValue(lua_State* L, const flat_memory::spValue& value);

// The flat-memory value of the object at `index`, trying ValueMap,
// ValueArray, ValueQueue, ValueLogList and then Value; the binding kit's
// type error for anything else.
flat_memory::spValue toValue(lua_State* L, int index);
// Only a Value object (a scalar or a string).
flat_memory::spValue toScalar(lua_State* L, int index);

// Stores a plain Lua value into a scalar; containers ignore it.
void assignValue(lua_State* L, int index, flat_memory::ValueBase& value);

// A plain Lua copy: scalars as pushValue, maps as tables of their fields,
// arrays as sequences, queues and logs as their slots in slot order with
// "count" and "first" (1-based), or "last_id".
void pushTable(lua_State* L, flat_memory::ValueBase& value);
// Stores a plain Lua copy: scalars as assignValue, maps field by field from
// a table ("unknown field <key>" for a key that is none), arrays, queues and
// logs slot by slot from t[1] .. t[N]. Ring headers stay as they are.
void assignTable(lua_State* L, int index, flat_memory::ValueBase& value);

}  // namespace lua::flat
