#pragma once
// Where the Lua table visitors of the SAS messages stand: the table whose
// entries are the next fields, and the lists being visited with the tables
// that hold them. All of them sit on the Lua stack of the one call that
// visits a message, so nothing outlives the call.
#include <lua.hpp>

#include <vector>

namespace lua::sas {

class LuaTableCursor {
public:
    LuaTableCursor(lua_State* L, int table) : L(L), current(lua_absindex(L, table)) {}

    // The value on top becomes the list being visited (and current).
    void enterList() {
        const int list = lua_gettop(L);
        _stack.push_back(current);
        _stack.push_back(list);
        current = list;
    }
    // Drops what lies above the list (the previous item) and returns the list.
    int list() {
        const int list = _stack.back();
        lua_settop(L, list);
        return list;
    }
    // The value on top becomes the current item.
    void enterItem() { current = lua_gettop(L); }
    // Back to the table that holds the list; the list leaves the stack.
    void leaveList() {
        const int list = _stack.back();
        _stack.pop_back();
        current = _stack.back();
        _stack.pop_back();
        lua_settop(L, list - 1);
    }

    lua_State* const L;
    int current;

private:
    std::vector<int> _stack;
};

}  // namespace lua::sas
