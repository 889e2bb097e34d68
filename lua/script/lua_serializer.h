#pragma once
// The Lua value serialiser: one Lua value (nil, booleans, numbers, strings and
// tables of them, shared and cyclic tables included) to a message in the
// compact binary value encoding, and a message back to a Lua value.
#include <cstdint>
#include <string>
#include <string_view>

#include <lua.hpp>

namespace qm2 {

// Writes the value at the stack index (an index above the top counts as no
// value at all). Functions, userdata, threads and no value are written as nil
// when lenient, except inside a table's array run, which is always strict;
// otherwise they fail with std::logic_error("serialize: structure contains
// unsupported data types"). Tables nested deeper than the encoding's bound
// fail with std::logic_error("serialize: structure nested too deeply").
// The stack is left as it was.
std::string serializeLua(lua_State* L, int index, bool lenient);

// How a whole number that a double cannot hold exactly (beyond 2^53 in
// magnitude: 9007199254740993) is written: as its nearest double, which the
// encoding carries, or refused with std::logic_error naming it, for a
// caller that keeps the value and must give back what it was given.
enum class WholeNumbers { Rounded, Exact };
std::string serializeLua(lua_State* L, int index, bool lenient, WholeNumbers whole);

// Reads one value starting at pos and pushes it onto L (the form that
// returns a reference is in "lua/script/lua_ref_serializer.h"); pos becomes the
// position after it and tag the value's tag byte. Every failure is a C++
// exception (std::runtime_error "unserialize error " and the failing part,
// std::bad_alloc when Lua runs out of memory): no Lua error escapes and
// nothing is left on the stack. Entries whose key reads as nil or NaN cannot
// be stored in a Lua table and are skipped.
void unserializeLuaPush(lua_State* L, std::string_view data, size_t& pos, uint8_t& tag);

// The usual call: the whole message from position 0, the tag ignored.
void unserializeLuaPush(lua_State* L, std::string_view data);

}  // namespace qm2
