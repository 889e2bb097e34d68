#pragma once
// The JSON functions of the script API: Lua values to JSON text and back.
// JSON, the tree and Lua agree on one set of conversions: the results are
// those of the way through the value tree and the compact binary value
// encoding ("lua/script/json_tree_lua.h"), which the direct paths here keep.
#include <string>

#include <lua.hpp>

namespace qm2 {

// The JSON text of the Lua value at the stack index (an index above the top
// counts as nil). Functions, userdata and threads become null outside a
// table's array run. Errors are C++ exceptions carrying the text for the script.
std::string toJSON(lua_State* L, int index, bool pretty);
// The same text pushed as a Lua string (what scripts get from toJSON).
void pushJSON(lua_State* L, int index, bool pretty);

// Parses text (up to its first NUL) and pushes the Lua value, returning 1;
// on a parse failure pushes nil and "json parse error pos=<offset>" and
// returns 2. Other errors ("numeric cast" for an integer a double cannot
// hold exactly) are C++ exceptions; nothing is pushed then.
int fromJSON(lua_State* L, const char* text);

// The same JSON re-written in pretty form into `pretty`; false, with the
// byte offset at which parsing stopped, when the text does not parse (text
// that is not JSON has no pretty form: it is not passed on as null).
bool json_pretty(const char* text, std::string& pretty, size_t& errorOffset);

// What a script's fromJSON raises for a whole number that a double cannot
// hold exactly (beyond 2^53 in magnitude, below 2^63; from 2^63 on a number
// is read as its nearest double).
inline constexpr const char* kFromJsonInexactInteger =
    "fromJSON: the text holds an integer that a double cannot hold exactly (beyond 2^53 in magnitude); "
    "write it as a string, or with a fraction or an exponent to take its nearest double";

// The three as Lua C functions, as scripts call them: toJSON(value [, pretty])
// with pretty by Lua truth, fromJSON(text) and json_pretty(text) with Lua's
// string check. A text that does not parse gives nil and "json parse error
// pos=<offset>" from both readers; fromJSON raises kFromJsonInexactInteger
// for the value tree's "numeric cast"; every other failure becomes a Lua
// error carrying its text.
int luaToJSON(lua_State* L);
int luaFromJSON(lua_State* L);
int luaJsonPretty(lua_State* L);

}  // namespace qm2
