#pragma once
// The four frame functions of oxy.sas. Each returns its decoded table or
// frame string, or false (nil for a packing argument that is no table) and
// the failure's text. Decoding never raises a Lua error for the bytes a peer
// sent: every check of a received frame ends in false and a text.
#include <lua.hpp>

namespace lua::sas {

int unpackCommand(lua_State* L);
int unpackAnswer(lua_State* L);
int packCommand(lua_State* L);
int packAnswer(lua_State* L);

}  // namespace lua::sas
