#pragma once
// A number key of a Lua table as the writers keep it for sorting and lookup:
// the integer or the float the table holds, exactly.
#include <lua.hpp>

namespace qm2 {

struct NumberKey {
    bool isInteger;
    lua_Integer integer;
    double number;

    double asDouble() const { return isInteger ? static_cast<double>(integer) : number; }

    // Pushes the key as the table holds it, for a raw lookup.
    void push(lua_State* L) const {
        if (isInteger)
            lua_pushinteger(L, integer);
        else
            lua_pushnumber(L, number);
    }
};

}  // namespace qm2
