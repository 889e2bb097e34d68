#pragma once
// The global utf8 module: UTF-8-aware counterparts of Lua's string functions
// (lengths, positions and substrings in characters, code points, Unicode case
// mapping, display widths, escapes and pattern matching over code points).
#include <lua.hpp>

// Opener in the manner of Lua's own libraries: returns the module table with
// its 24 functions and utf8.charpattern. The script world stores it as the global utf8.
int openUtf8Module(lua_State* L);
