#pragma once
// The Lua value serialiser and the JSON functions for values held as
// LuaIntf::LuaRef, as the bindings of the script API hand them over.
#include <cstdint>
#include <string>
#include <string_view>

#include "lua/kit/lua_ref.h"

namespace qm2 {

// The message of the referenced value; an empty reference is no value at all
// (nil when lenient, the unsupported-types error otherwise).
std::string serializeLua(const LuaIntf::LuaRef& value, bool lenient);

// Reads one value into L, as the stack form does, and returns a reference
// to it (a reference to nil for nil and the unassigned tags).
LuaIntf::LuaRef unserializeLua(lua_State* L, std::string_view data, size_t& pos, uint8_t& tag);

// The JSON text of the referenced value (an empty reference gives null).
std::string toJSON(const LuaIntf::LuaRef& value, bool pretty);

}  // namespace qm2
