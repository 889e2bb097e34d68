/*
 * Copies a message's fields into Lua tables by pushing each value and setting it under its name in
 * the current table. A new list or item is attached to its parent first and then becomes current,
 * so later fields land inside it.
 */
#include "lua/sas/lua_data_serial_unpack.h"

namespace lua::sas {

lua_data_serial_unpack_t::lua_data_serial_unpack_t(lua_State* L, int table) : data_serial_t(true), _at(L, table) {}

::sas::data_serial_t& lua_data_serial_unpack_t::store(const char* name) {
    lua_setfield(_at.L, _at.current, name);
    return *this;
}

::sas::data_serial_t& lua_data_serial_unpack_t::integer(const char* name, uint64_t value) {
    lua_pushinteger(_at.L, static_cast<lua_Integer>(value));
    return store(name);
}

::sas::data_serial_t& lua_data_serial_unpack_t::wide(const char* name, uint64_t value) {
    if (value < (uint64_t{1} << 63))
        lua_pushinteger(_at.L, static_cast<lua_Integer>(value));
    else
        lua_pushnumber(_at.L, static_cast<lua_Number>(value));
    return store(name);
}

::sas::data_serial_t& lua_data_serial_unpack_t::text(const char* name, const std::string& value) {
    lua_pushlstring(_at.L, value.data(), value.size());
    return store(name);
}

void lua_data_serial_unpack_t::begin_vector(const char* name, size_t&) {
    lua_State* L = _at.L;
    luaL_checkstack(L, 3, "sas list");
    lua_newtable(L);
    // Setting the field consumes this copy; the original stays on top for the cursor to enter.
    lua_pushvalue(L, -1);
    lua_setfield(L, _at.current, name);
    _at.enterList();
}

void lua_data_serial_unpack_t::vector_item(unsigned index) {
    lua_State* L = _at.L;
    // This must precede the new table, because it cuts the stack back to the list.
    const int list = _at.list();
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_seti(L, list, index);
    _at.enterItem();
}

void lua_data_serial_unpack_t::end_vector() { _at.leaveList(); }

}  // namespace lua::sas
