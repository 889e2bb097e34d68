#pragma once
// Small helpers shared by the raw Lua faces of the script utilities: module
// constants are read-only.
#include <lua.hpp>

#include <cstddef>


namespace script_lua {

struct Constant {
    const char* name;
    lua_Integer value;
};

// Gives the table at index `table` read-only integer constants: reading them
// works, pairs lists them with the table's own fields, and assigning one raises
// "property '<typeText>.<name>' is read-only". Other new fields are refused too.
// A non-null `call` becomes the table's "__call" (the constructor of a class table).
void setReadOnlyConstants(lua_State* L, int table, const char* typeText, const Constant* constants, size_t count,
                          lua_CFunction call = nullptr);

}  // namespace script_lua
