/*
 * Reads a message's fields out of a Lua table and hands each value to the base byte writer. The
 * cursor names the table being read: a list and then each of its items take its place until the
 * list ends. A field method pushes the entry, converts it and pops it again before the base
 * encodes the value, so the stack is level between fields. List calls must therefore be paired,
 * and items visited between them.
 */
#include "lua/sas/lua_data_serial_pack.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace lua::sas {
namespace {

// Both limits are powers of two and so exact as floats. 2^63 - 1 would round up to 2^63, which is
// why the upper comparisons are strict.
constexpr lua_Number kTwoTo63 = 9223372036854775808.0;
constexpr lua_Number kTwoTo64 = 18446744073709551616.0;

// A float's exact 64-bit value, or the Lua error a script gets for 2.5.
uint64_t wholeFloat(lua_State* L, lua_Number f) {
    // Fractions and NaN fail this test; infinities pass it but fall outside both ranges below.
    if (std::floor(f) == f) {
        // Negative values go through the signed type, because converting a negative float straight
        // to unsigned is undefined. -1.0 becomes 2^64 - 1.
        if (f >= -kTwoTo63 && f < kTwoTo63)
            return static_cast<uint64_t>(static_cast<int64_t>(f));
        if (f >= kTwoTo63 && f < kTwoTo64)
            return static_cast<uint64_t>(f);
    }
    luaL_error(L, "number has no integer representation");
    return 0;
}

}  // namespace

lua_data_serial_pack_t::lua_data_serial_pack_t(std::vector<uint8_t>& out, lua_State* L, int values)
    : data_serial_pack_t(out), _at(L, values) {}

bool lua_data_serial_pack_t::has_field(const char* name) {
    // No data at all holds no optional field: a decoded message whose
    // fields were all absent has no data key, and packs back as it came.
    if (lua_isnil(_at.L, _at.current))
        return false;
    lua_getfield(_at.L, _at.current, name);
    // Only nil counts as absent: an entry of false is present, and a number field then refuses it.
    const bool present = !lua_isnil(_at.L, -1);
    lua_pop(_at.L, 1);
    return present;
}

void lua_data_serial_pack_t::read_number(const char* name, uint64_t& value) {
    lua_getfield(_at.L, _at.current, name);
    // The type itself is tested, so the text "5" is refused here although Lua could convert it.
    if (lua_type(_at.L, -1) != LUA_TNUMBER) {
        lua_pop(_at.L, 1);
        throw std::invalid_argument(std::string("argument ") + name + " is not number");
    }
    // Integers are taken directly, since a detour through a float would lose digits above 2^53.
    value = lua_isinteger(_at.L, -1) ? static_cast<uint64_t>(lua_tointeger(_at.L, -1)) : wholeFloat(_at.L, lua_tonumber(_at.L, -1));
    lua_pop(_at.L, 1);
}

// BCD digits have no sign: a negative number (its two's complement here)
// would go out as some other figure.
void lua_data_serial_pack_t::refuse_negative(const char* name) {
    // The entry is looked up again because the unsigned value has lost its sign: -5 is already
    // 2^64 - 5.
    lua_getfield(_at.L, _at.current, name);
    const bool negative = lua_isinteger(_at.L, -1) ? lua_tointeger(_at.L, -1) < 0
                                                   : lua_type(_at.L, -1) == LUA_TNUMBER && lua_tonumber(_at.L, -1) < 0;
    lua_pop(_at.L, 1);
    if (negative)
        throw std::invalid_argument(std::string("argument ") + name + " is negative");
}

// The number check runs first, so a missing or mistyped entry is reported as such before its sign
// is looked at.
#define VEK_SAS_BCD_FIELD(kind)                                                            \
    ::sas::data_serial_t& lua_data_serial_pack_t::kind(const char* name, uint64_t& value) { \
        read_number(name, value);                                                          \
        refuse_negative(name);                                                             \
        return data_serial_pack_t::kind(name, value);                                      \
    }
VEK_SAS_BCD_FIELD(bcd1)
VEK_SAS_BCD_FIELD(bcd2)
VEK_SAS_BCD_FIELD(bcd3)
VEK_SAS_BCD_FIELD(bcd4)
VEK_SAS_BCD_FIELD(bcd5)
VEK_SAS_BCD_FIELD(bcd6)
VEK_SAS_BCD_FIELD(bcd7)
VEK_SAS_BCD_FIELD(bcd8)
VEK_SAS_BCD_FIELD(bcd9)
#undef VEK_SAS_BCD_FIELD

#define VEK_SAS_NUMBER_FIELD(kind)                                                         \
    ::sas::data_serial_t& lua_data_serial_pack_t::kind(const char* name, uint64_t& value) { \
        read_number(name, value);                                                          \
        return data_serial_pack_t::kind(name, value);                                      \
    }
VEK_SAS_NUMBER_FIELD(bin8)
VEK_SAS_NUMBER_FIELD(bin16)
VEK_SAS_NUMBER_FIELD(bin24)
VEK_SAS_NUMBER_FIELD(bin32)
#undef VEK_SAS_NUMBER_FIELD

::sas::data_serial_t& lua_data_serial_pack_t::bin8_count(const char* name, uint64_t& value) {
    // The qualified call goes straight to the base writer; this class's own bin8 would look the
    // name up in the table.
    return data_serial_pack_t::bin8(name, value);
}

// Lua's number conversion first (a numeric text passes it); the digits are
// then written through this visitor's bcdN, which reads the entry again by
// the number rule.
::sas::data_serial_t& lua_data_serial_pack_t::bcd_n(const char* name, uint64_t& value, int max, int min) {
    lua_getfield(_at.L, _at.current, name);
    int isInteger = 0;
    // This accepts 3, 3.0 and "3" alike. What fails may still be a float from 2^63 up to 2^64,
    // which the other branch takes; 2.5 ends there in an error.
    const lua_Integer i = lua_tointegerx(_at.L, -1, &isInteger);
    bool negative = isInteger && i < 0;
    if (isInteger) {
        value = static_cast<uint64_t>(i);
    } else {
        int isNumber = 0;
        const lua_Number f = lua_tonumberx(_at.L, -1, &isNumber);
        if (!isNumber)
            luaL_error(_at.L, "number expected, got %s", luaL_typename(_at.L, -1));
        value = wholeFloat(_at.L, f);
        negative = f < 0;
    }
    lua_pop(_at.L, 1);
    if (negative)
        throw std::invalid_argument(std::string("argument ") + name + " is negative");
    return data_serial_pack_t::bcd_n(name, value, max, min);
}

// A number is accepted and converted to text, 12 to "12". The conversion changes only the copy on
// the stack, not the table's entry. The text must be copied before the pop, as its pointer is only
// good while the string is held.
void lua_data_serial_pack_t::readText(const char* name, std::string& value) {
    lua_getfield(_at.L, _at.current, name);
    const int type = lua_type(_at.L, -1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        luaL_error(_at.L, "string expected, got %s", luaL_typename(_at.L, -1));
    size_t size = 0;
    const char* text = lua_tolstring(_at.L, -1, &size);
    value.assign(text, size);
    lua_pop(_at.L, 1);
}

::sas::data_serial_t& lua_data_serial_pack_t::ascii(const char* name, std::string& value, int max, int min) {
    readText(name, value);
    return data_serial_pack_t::ascii(name, value, max, min);
}

::sas::data_serial_t& lua_data_serial_pack_t::ascii_n(const char* name, std::string& value, int max, int min) {
    readText(name, value);
    return data_serial_pack_t::ascii_n(name, value, max, min);
}

void lua_data_serial_pack_t::begin_vector(const char* name, size_t& count) {
    lua_State* L = _at.L;
    // One slot each for the list, its current item and a field value of that item.
    luaL_checkstack(L, 3, "sas list");
    lua_getfield(L, _at.current, name);
    // The list is entered before its type is checked, so that end_vector has something to leave
    // even when the entry is no table. The count then stays as the caller gave it.
    _at.enterList();
    const int list = _at.current;
    if (!lua_istable(L, list))
        return;
    // The first missing key ends the list: keys 0, 1 and 3 count as 2. A table written as {a, b}
    // starts at key 1 and so counts as 0.
    for (int key = 0; key < kListScanLimit; ++key) {
        const bool present = lua_geti(L, list, key) != LUA_TNIL;
        lua_pop(L, 1);
        if (!present) {
            count = static_cast<size_t>(key);
            return;
        }
    }
}

void lua_data_serial_pack_t::vector_item(unsigned index) {
    // Asking the cursor for the list first drops the previous item, so the stack does not grow
    // with the list's length.
    lua_geti(_at.L, _at.list(), index);
    _at.enterItem();
}

// Drops the list with its last item and makes the enclosing table current again.
void lua_data_serial_pack_t::end_vector() { _at.leaveList(); }

}  // namespace lua::sas
