#pragma once
// Message to Lua table: every field a message shows goes into the table
// under its name; a list of sub-records becomes a table keyed 0, 1, 2 ...
// of item tables. The tables live on the Lua stack above the caller's table
// for the one serialize call that uses the visitor.
#include <lua.hpp>

#include "lua/sas/lua_table_cursor.h"
#include "sas/codec/data_serial.h"

namespace lua::sas {

class lua_data_serial_unpack_t : public ::sas::data_serial_t {
public:
    // `table` is the stack index of the table to fill.
    lua_data_serial_unpack_t(lua_State* L, int table);

    ::sas::data_serial_t& bcd1(const char* name, uint64_t& value) override { return integer(name, value); }
    ::sas::data_serial_t& bcd2(const char* name, uint64_t& value) override { return integer(name, value); }
    ::sas::data_serial_t& bcd3(const char* name, uint64_t& value) override { return integer(name, value); }
    ::sas::data_serial_t& bcd4(const char* name, uint64_t& value) override { return integer(name, value); }
    ::sas::data_serial_t& bcd5(const char* name, uint64_t& value) override { return integer(name, value); }
    ::sas::data_serial_t& bcd6(const char* name, uint64_t& value) override { return integer(name, value); }
    ::sas::data_serial_t& bcd7(const char* name, uint64_t& value) override { return integer(name, value); }
    ::sas::data_serial_t& bcd8(const char* name, uint64_t& value) override { return integer(name, value); }
    ::sas::data_serial_t& bcd9(const char* name, uint64_t& value) override { return wide(name, value); }
    ::sas::data_serial_t& bcd_n(const char* name, uint64_t& value, int, int) override { return wide(name, value); }
    ::sas::data_serial_t& bin8(const char* name, uint64_t& value) override { return integer(name, value); }
    ::sas::data_serial_t& bin16(const char* name, uint64_t& value) override { return integer(name, value); }
    ::sas::data_serial_t& bin24(const char* name, uint64_t& value) override { return integer(name, value); }
    ::sas::data_serial_t& bin32(const char* name, uint64_t& value) override { return wide(name, value); }
    ::sas::data_serial_t& ascii(const char* name, std::string& value, int, int) override { return text(name, value); }
    ::sas::data_serial_t& ascii_n(const char* name, std::string& value, int, int) override {
        return text(name, value);
    }

    void begin_vector(const char* name, size_t& count) override;
    void vector_item(unsigned index) override;
    void end_vector() override;

private:
    ::sas::data_serial_t& integer(const char* name, uint64_t value);
    // From 2^63 up, the nearest float: a Lua integer would turn negative.
    ::sas::data_serial_t& wide(const char* name, uint64_t value);
    ::sas::data_serial_t& text(const char* name, const std::string& value);
    // Sets current[name] to the value on top and pops it.
    ::sas::data_serial_t& store(const char* name);

    LuaTableCursor _at;
};

}  // namespace lua::sas
