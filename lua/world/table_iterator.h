#pragma once
// Walks a Lua table with lua_next from C++, keeping references to the
// current key and value.
#include "lua/kit/lua_ref.h"

namespace luaUnit {

class TableIterator {
public:
    explicit TableIterator(LuaIntf::LuaRef table) : _table(std::move(table)) {}

    // Moves to the next pair; false (key and value empty) at the end.
    // Throws LuaIntf::LuaException when the reference is not a table.
    bool next();

    const LuaIntf::LuaRef& key() const { return _key; }
    const LuaIntf::LuaRef& value() const { return _value; }

private:
    LuaIntf::LuaRef _table;
    LuaIntf::LuaRef _key;
    LuaIntf::LuaRef _value;
    bool _finished = false;
};

}  // namespace luaUnit
