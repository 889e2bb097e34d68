// The Lua table visitors over a message of every field kind, in a Lua
// state of their own: what a table packs to, what a message unpacks to, and
// the failures of each kind of value.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "lua/sas/lua_data_serial_pack.h"
#include "lua/sas/lua_data_serial_unpack.h"
#include "sas/codec/sas_data.h"
#include "tests/lua/sas/table_packing.h"

namespace {

struct Item {
    uint64_t code = 0;
    std::string name;
};

// One field of every kind the visitors handle, a list of records and an
// optional text at the end.
class every_kind_t : public sas::sas_data_pool_t {
public:
    every_kind_t() : sas_data_pool_t(0x99, true, true) {}

    void serialize(sas::data_serial_t& v) override {
        v.bcd2("b2", b2).bcd3("b3", b3).bcd9("b9", b9).bcd_n("bn", bn, 5, 0);
        v.bin8("u8", u8).bin16("u16", u16).bin24("u24", u24).bin32("u32", u32);
        v.ascii("fixed", fixed, 3, -1).ascii_n("counted", counted, 8, 0);
        size_t count = items.size();
        v.begin_vector("items", count);
        items.resize(count);
        for (size_t i = 0; i < items.size(); ++i) {
            v.vector_item(static_cast<unsigned>(i));
            v.bin8("code", items[i].code).ascii_n("name", items[i].name, 8, 0);
        }
        v.end_vector();
        v.serialize_optional_string("note", note, 8, 0);
    }

    uint64_t b2 = 0, b3 = 0, b9 = 0, bn = 0, u8 = 0, u16 = 0, u24 = 0, u32 = 0;
    std::string fixed = "   ", counted;
    std::vector<Item> items = std::vector<Item>(1);
    std::optional<std::string> note;
};

class LuaFieldVisitors : public ::testing::Test {
protected:
    void SetUp() override { luaL_openlibs(L); }
    void TearDown() override { lua_close(L); }

    struct Packed {
        std::string bytes;  // hex
        std::string error;  // "" when packed
    };

    // Packs `data` (a Lua expression) through the visitor; C++ failures as
    // "std: " and their text, Lua errors as their message.
    Packed pack(const std::string& data, every_kind_t& message) {
        if (luaL_dostring(L, ("return " + data).c_str()) != LUA_OK)
            throw std::runtime_error(lua_tostring(L, -1));
        std::vector<uint8_t> out;
        Packed result;
        result.error = sas_test::pack_from_table(L, message, out);
        for (uint8_t b : out) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02X ", b);
            result.bytes += hex;
        }
        if (!result.bytes.empty())
            result.bytes.pop_back();
        EXPECT_EQ(lua_gettop(L), 0);
        return result;
    }

    // The message's fields as a table in the global `t`.
    void unpack(every_kind_t& message) {
        lua_newtable(L);
        {
            lua::sas::lua_data_serial_unpack_t visitor(L, -1);
            message.serialize(visitor);
        }
        EXPECT_EQ(lua_gettop(L), 1);
        lua_setglobal(L, "t");
    }

    bool holds(const std::string& condition) {
        if (luaL_dostring(L, ("return " + condition).c_str()) != LUA_OK)
            throw std::runtime_error(lua_tostring(L, -1));
        const bool result = lua_toboolean(L, -1);
        lua_pop(L, 1);
        return result;
    }

    lua_State* L = luaL_newstate();
};

// The fields before the one a case changes, packed from `base`.
const std::string kBase = "b2 = 0, b3 = 0, b9 = 0, bn = 0, u8 = 0, u16 = 0, u24 = 0, u32 = 0, fixed = 'abc', counted = ''";

TEST_F(LuaFieldVisitors, TablesPackToTheFieldsBytes) {
    every_kind_t message;
    const Packed p = pack(
        "{b2 = 2345, b3 = 7, b9 = 123456789012345678, bn = 1234567, u8 = 255, u16 = 0x1234, u24 = 0xFFFFFF,"
        " u32 = 0x12345678, fixed = 'abc', counted = 42, items = {[0] = {code = 1, name = 'x'}, {code = 2, name = ''}},"
        " note = 'n'}",
        message);
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(p.bytes,
              "23 45 00 00 07 12 34 56 78 90 12 34 56 78 04 01 23 45 67 FF 34 12 FF FF FF 78 56 34 12 "
              "61 62 63 02 34 32 01 01 78 02 00 01 6E");
    // The message holds what was packed.
    EXPECT_EQ(message.bn, 1234567u);
    EXPECT_EQ(message.counted, "42");
    ASSERT_EQ(message.items.size(), 2u);
    EXPECT_EQ(message.items[1].code, 2u);
}

TEST_F(LuaFieldVisitors, EachKindOfValueFailsItsOwnWay) {
    struct Case {
        std::string fields;
        std::string error;  // a part of the failure's text
    };
    const std::vector<Case> cases = {
        {"u8 = 256", "std: positive overflow"},
        {"u8 = -1", "std: positive overflow"},
        {"u24 = 0x1000000", "std: positive overflow"},
        {"u8 = '12'", "std: argument u8 is not number"},
        {"u16 = false", "std: argument u16 is not number"},
        {"u32 = 2.5", "number has no integer representation"},
        {"b3 = 0/0", "number has no integer representation"},
        {"bn = {}", "number expected, got table"},
        // A numeric text passes Lua's conversion, then fails the digits' read.
        {"bn = '12'", "std: argument bn is not number"},
        {"bn = 12345678901", "std: parameter 'bn' write BCD, max length 5<>6"},
        {"b2 = 12345", "std: parameter 'b2' write BCD, 12345 has more than 4 digits"},
        {"b3 = -1", "std: argument b3 is negative"},
        {"b9 = -2.0", "std: argument b9 is negative"},
        {"bn = -5", "std: argument bn is negative"},
        {"bn = '-5'", "std: argument bn is negative"},
        {"fixed = 'ab'", "std: parameter 'fixed' write ascii, min length 3<>2"},
        {"fixed = 'abcd'", "std: write ascii, length"},
        {"fixed = {}", "string expected, got table"},
        {"counted = 'far too long'", "std: write ascii, length"},
        {"items = {[0] = 5}", "index"},
        {"items = {[0] = {code = 1, name = 'x'}}, note = false", "string expected, got boolean"},
    };
    for (const Case& c : cases) {
        every_kind_t message;
        // A later key of the same name wins in a Lua constructor.
        const Packed p = pack("{" + kBase + ", " + c.fields + "}", message);
        EXPECT_NE(p.error.find(c.error), std::string::npos) << c.fields << ": " << p.error;
    }
}

TEST_F(LuaFieldVisitors, NumbersFollowTheIntegerRule) {
    struct Case {
        std::string value;
        uint64_t stored;
    };
    const std::vector<Case> cases = {
        {"3.0", 3}, {"-1", UINT64_MAX}, {"math.mininteger", uint64_t{1} << 63}, {"2^63", uint64_t{1} << 63},
        {"2^64 - 2^11", UINT64_MAX - 2047}};
    for (const Case& c : cases) {
        every_kind_t message;
        // bn is written by count (9 bytes allowed at most): only the stored value matters here.
        pack("{" + kBase + ", b9 = " + c.value + "}", message);
        EXPECT_EQ(message.b9, c.stored) << c.value;
    }
}

TEST_F(LuaFieldVisitors, ListsCountFromKeyZeroToTheFirstGap) {
    struct Case {
        std::string items;
        size_t count;
    };
    const std::vector<Case> cases = {
        {"{[0] = {code = 1, name = ''}, {code = 2, name = ''}, [3] = {code = 4, name = ''}}", 2},
        {"{{code = 1, name = ''}}", 0},
        {"{}", 0},
        // Not a table: the message keeps its own length.
        {"nil", 1},
    };
    for (const Case& c : cases) {
        every_kind_t message;
        message.items[0] = {7, "kept"};
        const Packed p = pack("{" + kBase + ", items = " + c.items + "}", message);
        if (c.items == "nil") {
            // Its one item is then read from nil.
            EXPECT_NE(p.error.find("index"), std::string::npos) << p.error;
        } else {
            EXPECT_EQ(p.error, "") << c.items;
        }
        EXPECT_EQ(message.items.size(), c.count) << c.items;
    }
}

TEST_F(LuaFieldVisitors, ALongListKeepsTheLengthTheMessageGives) {
    every_kind_t message;
    const Packed p = pack(
        "(function() local items = {} for i = 0, 299 do items[i] = {code = i % 256, name = ''} end return {" + kBase +
            ", items = items} end)()",
        message);
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(message.items.size(), 1u);
}

TEST_F(LuaFieldVisitors, AnOptionalTextIsLeftOutWhenNil) {
    every_kind_t message;
    const Packed without = pack("{" + kBase + ", items = {}}", message);
    EXPECT_EQ(without.error, "");
    EXPECT_FALSE(message.note);
    const Packed with = pack("{" + kBase + ", items = {}, note = ''}", message);
    EXPECT_EQ(with.bytes, without.bytes + " 00");
}

TEST_F(LuaFieldVisitors, MessagesUnpackIntoTablesOfTheirFields) {
    every_kind_t message;
    message.b9 = (uint64_t{1} << 63) + 2048;
    message.u32 = 0xFFFFFFFF;
    message.bn = 99;
    message.fixed = std::string("a\0c", 3);
    message.items = {{1, "one"}, {2, "two"}};
    unpack(message);
    EXPECT_TRUE(holds("math.type(t.b9) == 'float' and t.b9 == 2^63 + 2048"));
    EXPECT_TRUE(holds("math.type(t.u32) == 'integer' and t.u32 == 4294967295"));
    EXPECT_TRUE(holds("t.bn == 99 and t.b2 == 0"));
    EXPECT_TRUE(holds("t.fixed == 'a\\0c' and t.counted == ''"));
    EXPECT_TRUE(holds("t.items[0].code == 1 and t.items[0].name == 'one' and t.items[1].name == 'two'"));
    EXPECT_TRUE(holds("t.items[2] == nil and t.note == nil"));

    every_kind_t empty;
    empty.items.clear();
    empty.note = "n";
    unpack(empty);
    EXPECT_TRUE(holds("next(t.items) == nil and t.note == 'n'"));
}

}  // namespace
