#pragma once
// The JSON bridge by way of the value tree and the compact binary value
// encoding: Lua value to binary message to tree to JSON text, and back. The
// script functions take direct paths; these forms stay as the reference that
// the direct paths must agree with, byte for byte and value for value.
#include <string>

#include <lua.hpp>

namespace qm2 {

// As toJSON and fromJSON in "lua/script/json_lua.h", with the same results and errors.
std::string toJSONThroughTree(lua_State* L, int index, bool pretty);
int fromJSONThroughTree(lua_State* L, const char* text);

// What the JSON readers give for text that does not parse: pushes nil and
// "json parse error pos=<offset>", returns 2.
int pushJsonParseFailure(lua_State* L, size_t offset);

}  // namespace qm2
