#include "lua/world/table_iterator.h"

#include "lua/kit/protected_call.h"

namespace luaUnit {

bool TableIterator::next() {
    if (_finished)
        return false;
    lua_State* L = _table.state();
    if (!L || !_table.isTable())
        throw LuaIntf::LuaException("table iterator needs a table");
    const int top = lua_gettop(L);
    // lua_next raises for a key that is no longer in the table (a walk that
    // changed its table), so it runs protected.
    lua_pushcfunction(L, [](lua_State* S) -> int { return lua_next(S, 1) == 0 ? 0 : 2; });
    _table.push();
    _key.pushTo(L);
    if (LuaIntf::protectedCall(L, 2, LUA_MULTRET, nullptr) != LUA_OK) {
        LuaIntf::LuaException error(L);
        lua_settop(L, top);
        throw error;
    }
    if (lua_gettop(L) == top) {
        _finished = true;
        _key.release();
        _value.release();
        return false;
    }
    _value = LuaIntf::LuaRef::popFromStack(L);
    _key = LuaIntf::LuaRef::popFromStack(L);
    lua_settop(L, top);
    return true;
}

}  // namespace luaUnit
