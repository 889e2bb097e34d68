#pragma once
// Lua table to frame bytes: every field's value is taken from the table by
// the field's name, stored in the message's field, and appended with the
// byte writer's encoding. A list of sub-records is read from a table keyed
// 0, 1, 2 ... of item tables. Missing or mistyped values are
// std::invalid_argument "argument <name> is not number" for the number kinds
// and Lua errors from Lua's own checks for texts and counted BCD; a
// negative number in any BCD field is "argument <name> is negative". An
// optional field is held when the table has its key; a nil value stands for
// a table that holds none (a decoded message without fields has no data).
#include <lua.hpp>

#include <vector>

#include "lua/sas/lua_table_cursor.h"
#include "sas/codec/data_serial_pack.h"

namespace lua::sas {

class lua_data_serial_pack_t : public ::sas::data_serial_pack_t {
public:
    // A list counts its items up to this key; a longer one keeps the length
    // the message gives it.
    static constexpr int kListScanLimit = 300;

    // `values` is the stack index of the value that holds the fields (the
    // packing table's data, whatever it is).
    lua_data_serial_pack_t(std::vector<uint8_t>& out, lua_State* L, int values);

    bool has_field(const char* name) override;

    ::sas::data_serial_t& bcd1(const char* name, uint64_t& value) override;
    ::sas::data_serial_t& bcd2(const char* name, uint64_t& value) override;
    ::sas::data_serial_t& bcd3(const char* name, uint64_t& value) override;
    ::sas::data_serial_t& bcd4(const char* name, uint64_t& value) override;
    ::sas::data_serial_t& bcd5(const char* name, uint64_t& value) override;
    ::sas::data_serial_t& bcd6(const char* name, uint64_t& value) override;
    ::sas::data_serial_t& bcd7(const char* name, uint64_t& value) override;
    ::sas::data_serial_t& bcd8(const char* name, uint64_t& value) override;
    ::sas::data_serial_t& bcd9(const char* name, uint64_t& value) override;
    ::sas::data_serial_t& bcd_n(const char* name, uint64_t& value, int max, int min) override;
    ::sas::data_serial_t& bin8(const char* name, uint64_t& value) override;
    ::sas::data_serial_t& bin16(const char* name, uint64_t& value) override;
    ::sas::data_serial_t& bin24(const char* name, uint64_t& value) override;
    ::sas::data_serial_t& bin32(const char* name, uint64_t& value) override;
    // Written as the message gives it; the table's entry is not read.
    ::sas::data_serial_t& bin8_count(const char* name, uint64_t& value) override;
    ::sas::data_serial_t& ascii(const char* name, std::string& value, int max, int min) override;
    ::sas::data_serial_t& ascii_n(const char* name, std::string& value, int max, int min) override;

    void begin_vector(const char* name, size_t& count) override;
    void vector_item(unsigned index) override;
    void end_vector() override;

    // current[name] as a field value: an integer (a negative one as its two's
    // complement), or a float with an exact value below 2^64.
    void read_number(const char* name, uint64_t& value);

private:
    // Throws std::invalid_argument "argument <name> is negative" for a
    // negative current[name].
    void refuse_negative(const char* name);
    void readText(const char* name, std::string& value);

    LuaTableCursor _at;
};

}  // namespace lua::sas
