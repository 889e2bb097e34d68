// The compact binary value encoding as both codecs write and read it: the
// published example messages byte for byte, the reader errors of cut and
// damaged messages, and the tags that are not values.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "lua/script/lua_serializer.h"
#include "script/tree_codec.h"
#include "tests/script/lua_test_state.h"

namespace {

using script_test::bytes;
using script_test::hex;
using script_test::LuaTestState;

// The hex text is compared as a string with what hex() returns, so it must keep that form exactly:
// upper-case pairs with single spaces between them. bytes() turns the same text back into a
// message.
struct Golden {
    const char* lua;  // a chunk returning the value
    const char* hex;
};

// Every example of the format description, written by the Lua writer.
const Golden kGolden[] = {
    {"return 0", "04"},
    {"return 151", "05 97"},
    {"return 1000", "06 E8 03"},
    {"return -26", "0D 1A"},
    {"return -300", "0E 2C 01"},
    {"return 2^53", "0B 00 00 00 00 00 00 20"},
    {"return 0.5", "15 00 00 00 00 00 00 E0 3F"},
    {"return 'hi'", "29 68 69"},
    {"return {10, 20, 30}", "25 6E 78 82 20"},
    {"return {a = 1}", "1F 28 61 65 20"},
    {"return {1, 2, x = 3}", "25 65 66 26 28 78 67 20"},
    {"return {'hi', 'hi'}", "25 29 68 69 37 00 20"},
    {"local t = {} return {t, t}", "25 27 21 01 20"},
    {"local t = {} t.me = t return t", "1F 29 6D 65 21 00 20"},
};

// The chunk's value stays on the stack while it is written and is popped afterwards, so one state
// can serve a whole table of cases.
std::string luaBytes(const LuaTestState& lua, const char* chunk, bool lenient = false) {
    lua.push(chunk);
    std::string out = qm2::serializeLua(lua, -1, lenient);
    lua_pop(lua.get(), 1);
    return out;
}

TEST(EncodingGolden, LuaWriterProducesTheExampleBytes) {
    LuaTestState lua;
    for (const Golden& golden : kGolden)
        EXPECT_EQ(hex(luaBytes(lua, golden.lua)), golden.hex) << golden.lua;
}

TEST(EncodingGolden, LuaReaderReadsTheExamplesBackToTheSameBytes) {
    LuaTestState lua;
    for (const Golden& golden : kGolden) {
        const std::string message = bytes(golden.hex);
        size_t pos = 0;
        uint8_t tag = 0;
        // The reader moves pos past the value and stores its first byte in tag, so a correct read
        // ends exactly at the message's size.
        qm2::unserializeLuaPush(lua, message, pos, tag);
        EXPECT_EQ(pos, message.size()) << golden.lua;
        EXPECT_EQ(tag, static_cast<uint8_t>(message[0])) << golden.lua;
        // Writing the value again stands in for comparing tables, and it also checks identity. {t,
        // t} gives "25 27 21 01 20" only if both elements are the same table; two separate empty
        // tables would give "25 27 27 20".
        EXPECT_EQ(hex(qm2::serializeLua(lua, -1, false)), golden.hex) << golden.lua;
        lua_pop(lua.get(), 1);
        // Zero after one pop shows that the reader left exactly one value, with no helper values
        // under it.
        EXPECT_EQ(lua_gettop(lua.get()), 0);
    }
}

TEST(EncodingGolden, TreeCodecAgreesOnTheExamplesWithoutReferences) {
    // The tree writer never writes references: a shared map is written at
    // each place, and sequences come back as maps with integer keys.
    const char* treeForms[] = {
        "04", "05 97", "06 E8 03", "0D 1A", "0E 2C 01", "0B 00 00 00 00 00 00 20", "15 00 00 00 00 00 00 E0 3F",
        "29 68 69", "25 6E 78 82 20", "1F 28 61 65 20", "25 65 66 26 28 78 67 20", "25 29 68 69 37 00 20",
    };
    // String references do survive this round trip, as the last form with its 37 00 shows. The two
    // examples left out are those holding a table reference, tag 21.
    for (const char* golden : treeForms)
        EXPECT_EQ(hex(qm2::serialize(qm2::unserialize(bytes(golden)))), golden);
    const qm2::tree_var_t shared = qm2::unserialize(bytes("25 27 21 01 20"));
    // The outer table is number 0 in the message's table list and the empty one is number 1, so 21
    // 01 gives the second element the first one's map. The keys are int64_t because a sequence is
    // read as a map with integer keys.
    EXPECT_EQ(shared.find(int64_t(1))->mapPtr(), shared.find(int64_t(2))->mapPtr());
    EXPECT_EQ(hex(qm2::serialize(shared)), "25 27 27 20");
}

TEST(EncodingGolden, NumberForms) {
    LuaTestState lua;
    // Small whole numbers fit in the tag: 1 to 150 are 100 + n, so 150 is 250 (FA), and -1 to -25
    // are 60 + n, so -25 is 85 (55). Beyond that the tag gives the sign and the number of bytes,
    // low byte first: 256 is 06 00 01. 2^53 is still written as an integer, while 2^53 + 2 becomes
    // a double. Negative zero is written as plain 0 and loses its sign. The condition before 2^64
    // is true because NaN differs from itself.
    const Golden cases[] = {
        {"return -0.0", "04"},
        {"return 150", "FA"},
        {"return 1", "65"},
        {"return -1", "3D"},
        {"return -25", "55"},
        {"return 2^53 + 2", "15 01 00 00 00 00 00 40 43"},
        {"return 0/0 ~= 0/0 and 2^64", "15 00 00 00 00 00 00 F0 43"},
        {"return 255", "05 FF"},
        {"return 256", "06 00 01"},
        {"return -(2^53)", "13 00 00 00 00 00 00 20"},
    };
    for (const Golden& golden : cases)
        EXPECT_EQ(hex(luaBytes(lua, golden.lua)), golden.hex) << golden.lua;
    // Only the tag (21, hex 15) is checked, because the sign and payload bits of a NaN can differ
    // between platforms.
    EXPECT_EQ(static_cast<uint8_t>(luaBytes(lua, "return 0/0")[0]), 21);
}

TEST(EncodingGolden, StringForms) {
    LuaTestState lua;
    EXPECT_EQ(hex(luaBytes(lua, "return ''")), "16");
    EXPECT_EQ(hex(luaBytes(lua, "return 'a'")), "28 61");
    // Lengths 1 to 15 are part of the tag, 0x27 + length, so 15 gives 36. From 16 on the length
    // follows in bytes of its own, low byte first. A byte takes three characters of hex text
    // including its space, so the first 2, 5 or 8 characters show one, two or three bytes.
    EXPECT_EQ(hex(luaBytes(lua, "return string.rep('x', 15)")).substr(0, 2), "36");
    EXPECT_EQ(hex(luaBytes(lua, "return string.rep('x', 16)")).substr(0, 5), "17 10");
    EXPECT_EQ(hex(luaBytes(lua, "return string.rep('x', 256)")).substr(0, 8), "18 00 01");
    // The second occurrence of a two-byte string is a reference; one-byte strings are repeated.
    EXPECT_EQ(hex(luaBytes(lua, "return {'ab', 'a', 'ab', 'a'}")), "25 29 61 62 28 61 37 00 28 61 20");
}

TEST(EncodingGolden, TableLayouts) {
    LuaTestState lua;
    // The key order has to be fixed because Lua's own traversal order is unspecified and the same
    // table could otherwise give different bytes. For {1, 2, [4] = 9}, 25 opens the sequence, 65
    // 66 are its elements, 26 starts the hash part, 68 6D are key 4 and value 9, and 20 ends the
    // table. Without a key 1 there is no sequence part, and the table opens with 1F.
    const Golden cases[] = {
        {"return {}", "27"},
        {"return {[2] = 5, [3] = 6}", "1F 66 69 67 6A 20"},
        {"return {1, 2, [4] = 9}", "25 65 66 26 68 6D 20"},
        // Whole numbers from 1 first, then other numbers ascending, then strings.
        {"return {[0] = 1, [-1] = 2, [0.5] = 3, [5] = 4, a = 5}", "1F 69 68 3D 66 04 65 15 00 00 00 00 00 00 E0 3F 67 28 61 69 20"},
        // Strings bytewise, a prefix first; false before true.
        {"return {[true] = 1, [false] = 2, ab = 3, a = 4, b = 5}", "1F 28 61 68 29 61 62 67 28 62 69 03 66 02 65 20"},
        // Keys beyond the 32-bit array range are hash entries.
        {"return {[4294967296] = 1, [4294967295] = 2}", "1F 08 FF FF FF FF 66 09 00 00 00 00 01 65 20"},
    };
    for (const Golden& golden : cases)
        EXPECT_EQ(hex(luaBytes(lua, golden.lua)), golden.hex) << golden.lua;
}

// Reads with each reader and returns the error text, or "ok".
std::string luaReadError(std::string_view message) {
    // Each message gets its own state, so a failed read cannot affect the next one.
    LuaTestState lua;
    try {
        qm2::unserializeLuaPush(lua, message);
    } catch (const std::exception& error) {
        // A reader that throws must first take its half-built tables off the stack, or a caller
        // that catches the error would be left with stray values.
        EXPECT_EQ(lua_gettop(lua.get()), 0);
        return error.what();
    }
    return "ok";
}

// Gives its result in the same form as luaReadError, so one expected text can be checked against
// both readers.
std::string treeReadError(std::string_view message) {
    try {
        qm2::unserialize(message);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "ok";
}

TEST(EncodingReadErrors, CutAndDamagedMessagesNameTheFailingPart) {
    // A length is checked against the bytes that remain: 17 05 61 62 promises five and has two. A
    // table without its end marker, such as 25 65, fails as "type" because the reader looks for
    // another tag. References must point to something already read: 25 29 61 62 37 01 20 holds
    // only string 0, and 25 21 01 20 only table 0, the outer one.
    const std::pair<const char*, const char*> cases[] = {
        {"", "type"},
        {"05", "number+"},
        {"0C 01 02 03 04 05 06 07", "number+"},
        {"0D", "number-"},
        {"14 00", "number-"},
        {"15 00 00 00 00 00 00 00", "double"},
        {"17", "string marker"},
        {"1A 01 02 03", "string marker"},
        {"17 05 61 62", "string length"},
        {"1A FF FF FF FF 61", "string length"},
        {"2A 61 62", "string length 2"},
        {"1B 00", "dict"},
        {"1E 00 00 00 00", "dict"},
        {"37", "string marker 3"},
        {"3A 00 00 00", "string marker 3"},
        {"21", "table ready"},
        {"24 00 00", "table ready"},
        {"1F", "type"},
        {"1F 28 61", "type"},
        {"25 65", "type"},
        {"56 65", "type"},
        // References that the message's lists do not reach.
        {"37 00", "string reference"},
        {"25 29 61 62 37 01 20", "string reference"},
        {"21 00", "table reference"},
        {"25 21 01 20", "table reference"},
        {"56 21 00 57", "table reference"},  // an array object takes no place in the table list
    };
    for (const auto& [message, part] : cases) {
        // The whole text is compared for both readers, so a change of wording in one has to be
        // made in the other.
        const std::string expected = std::string("unserialize error ") + part;
        EXPECT_EQ(luaReadError(bytes(message)), expected) << message;
        EXPECT_EQ(treeReadError(bytes(message)), expected) << message;
    }
}

TEST(EncodingReadErrors, EveryProperPrefixOfAnExampleFails) {
    for (const Golden& golden : kGolden) {
        const std::string message = bytes(golden.hex);
        // Length 0 is included and the full length is not, so even the one-byte example is cut
        // once, to an empty message.
        for (size_t length = 0; length < message.size(); ++length) {
            const std::string prefix = message.substr(0, length);
            // rfind with position 0 can match only at the start, which makes this a prefix test.
            // The failing part is left open because it depends on where the cut falls.
            EXPECT_EQ(luaReadError(prefix).rfind("unserialize error ", 0), 0u) << golden.hex << " cut at " << length;
            EXPECT_EQ(treeReadError(prefix).rfind("unserialize error ", 0), 0u) << golden.hex << " cut at " << length;
        }
    }
}

TEST(EncodingReadErrors, NestingBeyondTheBoundFails) {
    // 200 levels are read; the 201st fails, for tables and array objects alike.
    const std::string deepTables = std::string(199, '\x25') + '\x27' + std::string(199, '\x20');
    EXPECT_EQ(luaReadError(deepTables), "ok");
    EXPECT_EQ(treeReadError(deepTables), "ok");
    const std::string tooDeep = std::string(200, '\x25') + '\x27' + std::string(200, '\x20');
    EXPECT_EQ(luaReadError(tooDeep), "unserialize error depth");
    EXPECT_EQ(treeReadError(tooDeep), "unserialize error depth");
    // 200 array objects around an empty one put the 201st level inside the last of them, so arrays
    // count towards the same bound as tables.
    const std::string deepArrays = std::string(200, '\x56') + '\x58' + std::string(200, '\x57');
    EXPECT_EQ(luaReadError(deepArrays), "unserialize error depth");
    EXPECT_EQ(treeReadError(deepArrays), "unserialize error depth");
    // A long run of openings fails at the bound without exhausting the stack.
    const std::string hostile(1000000, '\x25');
    EXPECT_EQ(luaReadError(hostile), "unserialize error depth");
    EXPECT_EQ(treeReadError(hostile), "unserialize error depth");
}

TEST(EncodingTags, UnassignedTagsReadAsNilAndTakeOneByte) {
    LuaTestState lua;
    for (const int tag : {0, 60, 89, 95, 100, 251, 255}) {
        // The braces build a string of exactly two bytes, which also works for tag 0, where a C
        // string would end at once. The second byte, 65, is the number 1.
        const std::string message = {static_cast<char>(tag), '\x65'};
        size_t pos = 0;
        // Starts at 1, which is not among the tags tried, so the reader must store the tag itself,
        // even when it is 0.
        uint8_t read = 1;
        qm2::unserializeLuaPush(lua, message, pos, read);
        EXPECT_TRUE(lua_isnil(lua.get(), -1)) << tag;
        EXPECT_EQ(pos, 1u);
        EXPECT_EQ(read, tag);
        // Reading on from the moved position must give the 1, which shows that the unassigned tag
        // took one byte and nothing after it.
        qm2::unserializeLuaPush(lua, message, pos, read);
        EXPECT_EQ(lua_tointeger(lua.get(), -1), 1);
        lua_pop(lua.get(), 2);

        qm2::unserialize_state_t state;
        // Starts as 5, so a null result shows that the reader overwrote the old value.
        qm2::tree_var_t tree(5);
        pos = 0;
        qm2::unserialize(tree, state, message, pos, read);
        EXPECT_TRUE(tree.isNull()) << tag;
        EXPECT_EQ(pos, 1u);
    }
}

TEST(EncodingTags, MarkersOutsideTheirFormsReadAsFalseWithTheirTag) {
    LuaTestState lua;
    for (const int marker : {32, 38, 87}) {
        const std::string message = {static_cast<char>(marker), '\x01', '\x02'};
        size_t pos = 0;
        uint8_t tag = 0;
        qm2::unserializeLuaPush(lua, message, pos, tag);
        EXPECT_EQ(lua_type(lua.get(), -1), LUA_TBOOLEAN);
        EXPECT_FALSE(lua_toboolean(lua.get(), -1));
        // The value alone looks like an ordinary false. The tag handed back is what lets a caller
        // tell a marker from a real one.
        EXPECT_EQ(tag, marker);
        EXPECT_EQ(pos, 1u);  // the bytes after a complete value are not examined
        lua_pop(lua.get(), 1);

        qm2::unserialize_state_t state;
        qm2::tree_var_t tree;
        pos = 0;
        qm2::unserialize(tree, state, message, pos, tag);
        EXPECT_EQ(tree.kind(), qm2::tree_var_t::Kind::Boolean);
        EXPECT_FALSE(tree.asBool());
        EXPECT_EQ(tag, marker);
    }
    // Inside a hash part a 38 or 87 is the key false; inside an array object a 32 is an element false.
    qm2::unserializeLuaPush(lua, bytes("1F 26 65 57 66 20"));
    // 26 65 stores 1 under the key false, and 57 66 then stores 2 under the same key, so the later
    // entry wins.
    EXPECT_EQ(lua.apply("local t = ... return t[false]"), "2");
    qm2::unserializeLuaPush(lua, bytes("56 20 26 57"));
    // Only 57 ends an array object, so 20 and 26 are both elements here and the length is 2.
    EXPECT_EQ(lua.apply("local t = ... return tostring(t[1]) .. tostring(t[2]) .. #t"), "falsefalse2");
}

TEST(EncodingTags, ReadingStartsAtTheGivenPosition) {
    // Starting at 1 skips the 65. The string takes its tag and two characters, so pos stops at 4,
    // in front of an unread 66.
    const std::string message = bytes("65 29 68 69 66");
    size_t pos = 1;
    uint8_t tag = 0;
    qm2::unserialize_state_t state;
    qm2::tree_var_t tree;
    qm2::unserialize(tree, state, message, pos, tag);
    EXPECT_EQ(tree.asString(), "hi");
    EXPECT_EQ(pos, 4u);
    EXPECT_EQ(tag, 0x29);
    // A start beyond the end must throw. Subtracting it from the size would wrap around in size_t
    // and look like plenty of bytes left.
    pos = message.size() + 3;
    EXPECT_THROW(qm2::unserialize(tree, state, message, pos, tag), std::runtime_error);
}

}  // namespace
