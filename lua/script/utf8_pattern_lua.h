#pragma once
// Lua's pattern language over UTF-8 text: items match whole characters,
// classes follow Unicode properties, and every position given to or returned
// by these functions is a character index.
#include <lua.hpp>

namespace utf8_pattern {

int find(lua_State* L);
int match(lua_State* L);
int gmatch(lua_State* L);
int gsub(lua_State* L);

}  // namespace utf8_pattern
