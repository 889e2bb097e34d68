// The direct JSON paths against the way through the value tree and the
// compact encoding: for every document, the same Lua values (number subtypes
// and float bits included), the same parse error offsets, the same errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <exception>
#include <random>
#include <string>
#include <vector>

#include "lua/script/json_lua.h"
#include "lua/script/json_tree_lua.h"
#include "tests/script/lua_test_state.h"

namespace {

using script_test::LuaTestState;

// What one call gave: the results it pushed, or the text of its exception.
struct Outcome {
    int results = 0;
    std::string error;
};

template <class Call>
Outcome outcome(lua_State* L, Call call) {
    Outcome result;
    const int top = lua_gettop(L);
    try {
        result.results = call();
    } catch (const std::exception& error) {
        result.error = error.what();
    }
    EXPECT_EQ(lua_gettop(L), top + result.results);
    return result;
}

// Whether the Lua values at a and b are alike: same types, same number
// subtypes and bits, same strings, tables with alike values under equal keys.
bool alike(lua_State* L, int a, int b, std::string& where) {
    // Each level of a nested table pushes a key and two values.
    if (!lua_checkstack(L, 4)) {
        where = "no room on the Lua stack";
        return false;
    }
    a = lua_absindex(L, a);
    b = lua_absindex(L, b);
    const int type = lua_type(L, a);
    if (type != lua_type(L, b)) {
        where = std::string(lua_typename(L, type)) + " against " + lua_typename(L, lua_type(L, b));
        return false;
    }
    switch (type) {
        case LUA_TNUMBER: {
            if (lua_isinteger(L, a) != lua_isinteger(L, b)) {
                where = "number subtypes differ";
                return false;
            }
            const double x = lua_tonumber(L, a);
            const double y = lua_tonumber(L, b);
            if (lua_isinteger(L, a) ? lua_tointeger(L, a) != lua_tointeger(L, b) : std::memcmp(&x, &y, sizeof x) != 0) {
                where = std::string(lua_tostring(L, a)) + " against " + lua_tostring(L, b);
                return false;
            }
            return true;
        }
        case LUA_TTABLE: {
            // Every key of a is in b with an alike value, and b has no more keys.
            int count = 0;
            lua_pushnil(L);
            while (lua_next(L, a) != 0) {
                ++count;
                lua_pushvalue(L, -2);
                lua_rawget(L, b);
                if (!alike(L, -2, -1, where)) {
                    lua_pushvalue(L, -3);
                    where = std::string("[") + luaL_tolstring(L, -1, nullptr) + "] " + where;
                    lua_pop(L, 5);
                    return false;
                }
                lua_pop(L, 2);
            }
            lua_pushnil(L);
            while (lua_next(L, b) != 0) {
                --count;
                lua_pop(L, 1);
            }
            if (count != 0) {
                where = "the second table has other keys";
                return false;
            }
            // The border that # finds in a table with holes depends on how
            // the table was made; scripts see it, so it must agree too.
            if (lua_rawlen(L, a) != lua_rawlen(L, b)) {
                where = "# is " + std::to_string(lua_rawlen(L, a)) + " against " + std::to_string(lua_rawlen(L, b));
                return false;
            }
            return true;
        }
        default: return lua_rawequal(L, a, b) != 0;
    }
}

// Decodes the text both ways and checks that they agree, and that the direct
// way, which reads the text where it lies, leaves it as it was.
void expectSameDecoding(lua_State* L, const std::string& text) {
    const Outcome tree = outcome(L, [&] { return qm2::fromJSONThroughTree(L, text.c_str()); });
    std::string read = text;
    const Outcome direct = outcome(L, [&] { return qm2::fromJSON(L, read.c_str()); });
    ASSERT_EQ(read, text) << "the text was changed";
    ASSERT_EQ(direct.error, tree.error) << text;
    ASSERT_EQ(direct.results, tree.results) << text;
    const int n = tree.results;
    for (int i = 1; i <= n; ++i) {
        std::string where;
        EXPECT_TRUE(alike(L, -2 * n + i - 1, -n + i - 1, where)) << text << ": result " << i << ": " << where;
    }
    lua_pop(L, 2 * n);
}

TEST(JsonDirectDecode, AgreesWithTheTreeOnChosenDocuments) {
    const char* documents[] = {
        // Numbers of every form and subtype.
        "0", "-0", "-0.0", "0.0", "150", "151", "-25", "-26", "1e2", "1E2", "1.5e1", "0.5", "-0.5",
        "9007199254740992", "9007199254740993", "-9007199254740993", "9223372036854775807",
        "-9223372036854775808", "9223372036854775808", "18446744073709551615", "18446744073709551616",
        "1e400", "-1e400", "1e-400", "123456789012345678901234567890", "4294967295", "4294967296",
        "[9007199254740993, \"x\" ", "[1, 9007199254740993]", "{\"a\": 9007199254740993}",
        // A number that cannot be read exactly, dropped unread by a later member of its name.
        "{\"a\": 9007199254740993, \"a\": 1}", "{\"a\": [1, {\"b\": 9007199254740993}], \"a\": 1}",
        "{\"a\": 1, \"a\": 9007199254740993}", "{\"1\": 9007199254740993, \"1.0\": 2}",
        // Strings, NULs and bytes that are no UTF-8.
        "[\"red\", \"gold\", \"red\", \"a\\u0000b\", \"a\\u0000c\", \"a\\u0000b\", \"\", \"\", \"ab\", \"ba\", \"ab\"]",
        "{\"s\": \"x\", \"t\": \"x\", \"x\": \"s\", \"u\": \"s\"}",
        "\"\"", "\"a\\u0000b\"", "\"\\ud83d\\ude00\\u00e9\"", "\"\xff\xfe\"", "\"\\ud800\"",
        // Containers.
        "[]", "{}", "[[]]", "[{}]", "[1, null, 3]", "[null]", "[null, null, 1]", "{\"a\": null}",
        "[true, false, \"x\", {}]", "{\"a\": [1, {\"b\": [2, 3]}], \"c\": {}}",
        // Names: numbers, repeats and those that meet in one number.
        "{\"1\": \"a\", \"2\": \"b\"}", "{\"a\": 1, \"a\": 2}", "{\"a\\u0000b\": 1, \"a\": 2}",
        "{\"a\": 2, \"a\\u0000b\": 1}", "{\"1\": 1, \"1.0\": 2}", "{\"1.0\": 2, \"1\": 1}", "{\"1\": 1, \" 1\": 2}",
        "{\" 1\": 2, \"1\": 1}", "{\"1\": null, \"1.0\": 5}", "{\"1.0\": null, \"1\": 5}", "{\"1e3\": 5, \"nan\": 6, \"-2\": 7}",
        "{\"inf\": 1, \"-inf\": 2, \"infinity\": 3, \"0x10\": 4, \"+5\": 5, \".5\": 6, \"5.\": 7, \"1e400\": 8}",
        "{\"0\": 1, \"-0\": 2, \"-0.0\": 3}", "{\"-0.0\": 3, \"0\": 1}", "{\"\": 1}", "{\"1 \": 1, \"1\\n\": 2}",
        "{\"9007199254740993\": 1}", "{\"9007199254740993\": 1, \"x\": [", "{\"9223372036854775808\": 1}",
        "{\"4294967295\": 1, \"4294967296\": 2, \"4294967295.0\": 3}", "{\"1\": 1, \"1\": 2}", "{\"1\": 2, \"1\": 1}",
        "{\"3\": 3, \"1\": 1, \"2\": 2, \"x\": 0}",
        // Tables after a sibling of another shape: where a hole or a name
        // that reads as a number decides the border (#).
        "[[1, 2, 3, 4, 5], [1, null, 3, null, 5]]", "[[1, 2, 3, 4, 5, 6, 7, 8], [1, null, 3]]",
        "[{\"a\": 0, \"b\": 0, \"c\": 0, \"d\": 0, \"e\": 0, \"f\": 0},"
        " {\"4\": 0, \"9\": 0, \"s4\": 0, \"1\": 0, \"3\": 0, \"7\": 0, \"s3\": 0}]",
        "[{\"1\": 1, \"2\": 2, \"3\": 3, \"4\": 4, \"5\": 5}, {\"1\": 1, \"2\": null, \"3\": 3, \"4\": null, \"5\": 5}]",
        "[{\"1\": 1, \"2\": 2, \"3\": 3, \"4\": 4, \"5\": 5}, {\"1\": 1, \"3\": 3, \"5\": 5}]",
        "[{\"1\": 0, \"2\": 0, \"3\": 0, \"4\": 0, \"5\": 0, \"6\": 0, \"7\": 0, \"8\": 0, \"a\": 0, \"b\": 0,"
        " \"c\": 0, \"d\": 0, \"e\": 0}, {\"s1\": 0, \"1\": 0, \"s0\": 0, \"s3\": 0, \"2\": 0, \"s3\": 0, \"3\": null,"
        " \"s0\": 0, \"4\": 0}]",
        "[[1], [1, 2, 3, 4, 5, 6]]", "[{\"a\": 1}, {\"a\": 1, \"b\": 2, \"c\": 3}]",
        // Names of one length that differ in one byte away from the ones a
        // kept name is placed by (the first, the middle, the last).
        "[{\"aXcde\": 1}, {\"aYcde\": 2}, {\"aXcde\": 3}]", "[{\"abXdefg\": 1}, {\"abYdefg\": 2}]",
        "[{\"abXdefghi\": 1}, {\"abYdefghi\": 2}]", "[{\"abcdefXhijkl\": 1}, {\"abcdefYhijkl\": 2}]",
        "[{\"abcdefghijkXmnop\": 1}, {\"abcdefghijkYmnop\": 2}]", "[{\"aXcdefghijklmnopq\": 1}, {\"aYcdefghijklmnopq\": 2}]",
        "[\"abXdefghi\", \"abYdefghi\", \"aXcd\", \"aYcd\", \"abcdefghijkXmnop\", \"abcdefghijkYmnop\"]",
        // Space of every kind wherever the grammar lets it stand, and where it does not.
        " \t\r\n{ \"a\" : [ 1 , \"x\" ,\n{ } ] ,\t\"b\"\r:\n\"y\" , \"c\":[ ]\n}\n ", "[ [ ] , { } ]",
        "{\"a\" : }", "[1 , ]", "{ , }", "{\"a\" 1}", "{\"a\": 1 ,}", "[ , 1]", "- 1", "tr ue", "\"a\" \"b\"",
        // Texts that do not parse.
        "", " ", "[", "]", "{", "{\"a\"}", "{\"a\": }", "[1,]", "[1 2]", "nul", "tru", "01", "1.", ".5", "+1", "-",
        "1e", "\"\\x\"", "\"abc", "[1] x", "NaN", "Infinity", "-Infinity", "{1: 2}", "'a'", "[\"\\u12\"]",
    };
    LuaTestState lua;
    for (const char* text : documents)
        expectSameDecoding(lua.get(), text);
}

// Most text takes a short way (its own scan, numbers read on the way, names
// pushed again from the ones kept); where that way ends, at its bounds and
// past them, the results must not change.
TEST(JsonDirectDecode, AgreesWithTheTreeWhereTheShortWaysEnd) {
    const std::string zeros300(300, '0');
    const std::string documents[] = {
        // Whole numbers around 15 digits, decimals around 15 significant
        // digits and powers of ten around 22.
        "999999999999999", "-999999999999999", "1000000000000000", "9999999999999999", "123456789012345678",
        "1234567890123456789", "12345678901234567890", "99999999999999999999", "12345678901234.5", "123456789012345.5",
        "0.000000000000001", "0.0000000000000001", "0.100000000000000000000001", "1e22", "1e23", "-1.5e-22", "1e-23",
        "123456789012345e22", "123456789012345e-22", "4.35", "0.1e1", "1E+2", "1e-0", "5e0", "-0.0e5", "-0e-0",
        "0.30000000000000004", "0.14285714285714286", "1.6099999999999999", "7e-310", "2.2250738585072011e-308",
        // Exponents and lengths around what the parser calls too big.
        "1e308", "1e309", "1.5e309", "-1e309", "1e0308", "1e00309", "1e-99999", "1e-2147483648", "1e+2147483648",
        "1" + zeros300, "1" + zeros300 + "0", "1" + zeros300 + "00000000", "1" + zeros300 + ".5", "0." + zeros300 + "1",
        "[1" + zeros300 + "000000000, 2]", "{\"a\": 1" + zeros300 + "00000000}",
        // Texts repeated around the longest that is kept, and a long one
        // after a short one with the same first, middle and last bytes.
        "[\"" + std::string(40, 'k') + "\", \"" + std::string(40, 'k') + "\", \"" + std::string(41, 'k') + "\", \"" +
            std::string(41, 'k') + "\", \"" + std::string(40, 'k') + "\"]",
        "[\"kxk\", \"kxkxk\", \"kxk\", \"k\\u0078k\", \"kyk\"]",
        // Every escape, in texts and in names, and names that read as
        // numbers only once decoded.
        "\"\\\" \\\\ \\/ \\b \\f \\n \\r \\t\"", "{\"\\\" \\\\ \\/ \\b \\f \\n \\r \\t\": 1}",
        "[\"\\u0041\\u00e9\\u20ac\\uffff\\u00C9\"]", "\"\\ud83d\\ude00\"", "\"\\ude00\"", "\"\\ud83d\\u0041\"",
        "\"\\ud83d\"", "\"\\ud83dx\"", "\"\\ud83d\\ud83d\"", "\"\\u00g0\"", "\"\\u00\"", "\"\\u\"", "\"\\", "\"a\\",
        "{\"\\u0031\": 1}", "{\"\\u0031\\u0000x\": 1, \"2\": 2}", "{\"\\n0x1b\": 5}", "{\"\\t7\": 5, \"7\": 6}",
        "{\"a\\u0062\": 1, \"ab\": 2}", "{\"ab\": 1, \"a\\u0062\": 2}", "{\"n\\u0061n\": 1, \"i\\u006ef\": 2}",
        "[\"a\\u0000b\", {\"a\\u0000b\": \"a\\u0000c\"}]", "\"\\u00e9\\u00e9\\u00e9\\n\"",
        // Bytes a string cannot hold as they are, and those it can.
        "\"a\x01" "b\"", "\"\x1f\"", "\"\x7f\"", "\"\x80\xff\"", "{\"\x01\": 1}",
        // White space of every kind between every token, and what is none.
        " \t\n\r{ \"a\" \t:\r\n[ 1 , 2 ,\t{ } , [ ] ]\n, \"b\" : null }\t ", "\f1", "\v1", "[1,\f2]", "1\f",
        "\xc2\xa0" "1",
        // Words cut short or run on.
        "true", "truex", "nulll", "[nul]", "fals", "[true false]", "{\"a\":tru}", "[-]", "[-x]", "[1.e5]", "[1e+]",
        "[01]", "[-01]", "[0x10]", "[.5]", "[+1]", "[1,,2]", "{\"a\" 1}", "{,}", "{\"a\":1,}", "[1]]", "{\"a\":1}}",
    };
    LuaTestState lua;
    for (const std::string& text : documents)
        expectSameDecoding(lua.get(), text);
}

TEST(JsonDirectDecode, AgreesWithTheTreeWhenTheShortWayStopsLate) {
    // Many records built before the scan stops: at a lone surrogate (which
    // the parser may take), at an error, at a number the parser may refuse.
    std::string records = "[";
    for (int i = 0; i < 500; ++i)
        records += "{\"id\": " + std::to_string(i) + ", \"name\": \"n" + std::to_string(i) + "\", \"last\": [1, 2]},";
    const std::string endings[] = {"\"\\udc00\"]", "\"\\ud800\"]", "1e309]", "1.5e309]", "tru]", "{\"a\": }]", "7]"};
    LuaTestState lua;
    for (const std::string& ending : endings)
        expectSameDecoding(lua.get(), records + ending);
}

TEST(JsonDirectDecode, AgreesWithTheTreeAtTheNestingBound) {
    LuaTestState lua;
    for (const int depth : {199, 200, 201, 250}) {
        for (const char* pair : {"[]", "{}"}) {
            std::string text;
            for (int i = 0; i < depth; ++i)
                text += pair[0] == '[' ? "[" : "{\"k\":";
            text += "1";
            for (int i = 0; i < depth; ++i)
                text += pair[1];
            expectSameDecoding(lua.get(), text);
        }
    }
}

// A random JSON text: mostly valid documents with names that read as
// numbers, repeats, odd numbers and strings; now and then one byte changed,
// dropped or the text cut short.
class DocumentGenerator {
public:
    explicit DocumentGenerator(uint32_t seed) : _random(seed) {}

    std::string document() {
        std::string text;
        value(text, 0);
        switch (pick(8)) {
            case 0: text.resize(pick(text.size() + 1)); break;
            case 1:
                if (!text.empty())
                    text[pick(text.size())] = "[]{},:\"0-.e \\"[pick(13)];
                break;
            default: break;
        }
        return text;
    }

private:
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(_random); }

    void value(std::string& text, int depth) {
        switch (pick(depth > 4 ? 6 : 8)) {
            case 0: text += pick(2) ? "null" : pick(2) ? "true" : "false"; break;
            case 1:
            case 2: text += number(); break;
            case 3:
            case 4:
            case 5: text += string(); break;
            case 6: {
                text += '[';
                for (size_t i = 0, n = pick(6); i < n; ++i) {
                    if (i)
                        text += ',';
                    value(text, depth + 1);
                }
                text += ']';
                break;
            }
            default: {
                text += '{';
                for (size_t i = 0, n = pick(7); i < n; ++i) {
                    if (i)
                        text += ',';
                    text += pick(2) ? '"' + number() + '"' : string();
                    text += ':';
                    value(text, depth + 1);
                }
                text += '}';
                break;
            }
        }
    }

    std::string number() {
        static const char* const fixed[] = {"0", "-0", "1", "2", "3", "1.0", "-0.0", "150", "151", "-25", "-26",
                                            "1e2", "2E0", "0.1", "4294967295", "4294967296", "9007199254740993",
                                            "9223372036854775808", "18446744073709551615", "1e400", "5e-324"};
        switch (pick(3)) {
            case 0: return fixed[pick(std::size(fixed))];
            case 1: return std::to_string(static_cast<int64_t>(_random()) >> pick(64));
            default: {
                std::string text = std::to_string(static_cast<int>(pick(2000)) - 1000);
                if (pick(2))
                    text += "." + std::to_string(pick(100000));
                if (pick(3) == 0)
                    text += "e" + std::to_string(static_cast<int>(pick(40)) - 20);
                return text;
            }
        }
    }

    std::string string() {
        static const char* const pieces[] = {"a", "b", "name", "\\u0000", "\\n", "\\\"", "\\u00e9", "\xc3\xa9",
                                             "\xff", " ", "1", "nan", "inf", "0x1"};
        std::string text = "\"";
        for (size_t i = 0, n = pick(4); i < n; ++i)
            text += pieces[pick(std::size(pieces))];
        return text + '"';
    }

    std::mt19937 _random;
};

TEST(JsonDirectDecode, AgreesWithTheTreeOnRandomDocuments) {
    LuaTestState lua;
    DocumentGenerator generator(26);
    for (int i = 0; i < 3000; ++i)
        expectSameDecoding(lua.get(), generator.document());
}

// Random lists of records, as data files hold them: names from a pool
// larger than the names kept (some escaped), tables under one name that
// change their shape (lengths, holes, runs of number names with gaps and
// repeats), numbers of every length around the short ways' bounds, white
// space now and then; and now and then one byte changed. (Number names in
// records, and nulls among number names, can give another border (#) than
// the tree's, with or without the short ways: the chosen documents above
// hold the cases that agree.)
class RecordListGenerator {
public:
    explicit RecordListGenerator(uint32_t seed) : _random(seed) {}

    std::string document() {
        std::string text = "[";
        for (size_t i = 0, n = 1 + pick(12); i < n; ++i) {
            if (i)
                text += ',';
            record(text, 0);
        }
        text += ']';
        if (pick(10) == 0)
            text[pick(text.size())] = "[]{},:\"0 \\"[pick(10)];
        return text;
    }

private:
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(_random); }

    void space(std::string& text) {
        if (pick(5) == 0)
            text += " \t\n\r"[pick(4)];
    }

    std::string name() {
        static const char* const odd[] = {"nan", "a\\u0000b", "\\u0061", "n1\\n", "", "n\\u0031"};
        return pick(12) ? "n" + std::to_string(pick(100)) : odd[pick(std::size(odd))];
    }

    std::string number() {
        std::string text = pick(4) ? "" : "-";
        const size_t whole = 1 + pick(20);
        text += static_cast<char>('1' + pick(9));
        for (size_t i = 1; i < whole; ++i)
            text += static_cast<char>('0' + pick(10));
        if (pick(2)) {
            text += '.';
            for (size_t i = 0, n = 1 + pick(20); i < n; ++i)
                text += static_cast<char>('0' + pick(10));
        }
        if (pick(3) == 0)
            text += "eE"[pick(2)] + std::string(pick(2) ? "" : pick(2) ? "+" : "-") + std::to_string(pick(40));
        return text;
    }

    void value(std::string& text, int depth, bool nullable = true) {
        switch (pick(depth > 3 ? 4 : 7)) {
            case 0: text += pick(5) || !nullable ? std::to_string(static_cast<int>(pick(400)) - 100) : "null"; break;
            case 1: text += number(); break;
            case 2: text += '"' + std::string(pick(4), 'x') + (pick(5) ? "" : "\\u00e9") + '"'; break;
            case 3: text += pick(2) ? "true" : "false"; break;
            case 4: {
                text += '[';
                for (size_t i = 0, n = pick(7); i < n; ++i) {
                    if (i)
                        text += ',';
                    space(text);
                    pick(6) ? value(text, depth + 2) : void(text += "null");
                }
                text += ']';
                break;
            }
            case 5: {
                // Names 1, 2, 3 ... with now and then a gap or a repeat.
                text += '{';
                size_t next = 1;
                for (size_t i = 0, n = pick(7); i < n; ++i) {
                    if (i)
                        text += ',';
                    next += pick(8) == 0 ? 1 : 0;
                    text += '"' + std::to_string(next) + "\":";
                    value(text, depth + 2, false);
                    next += pick(8) == 0 ? 0 : 1;
                }
                text += '}';
                break;
            }
            default: record(text, depth + 1); break;
        }
    }

    void record(std::string& text, int depth) {
        text += '{';
        for (size_t i = 0, n = pick(9); i < n; ++i) {
            if (i)
                text += ',';
            space(text);
            text += '"' + name() + "\":";
            space(text);
            value(text, depth + 1);
        }
        text += '}';
    }

    std::mt19937 _random;
};

TEST(JsonDirectDecode, AgreesWithTheTreeOnRandomRecordLists) {
    LuaTestState lua;
    RecordListGenerator generator(26);
    for (int i = 0; i < 500; ++i)
        expectSameDecoding(lua.get(), generator.document());
}

}  // namespace

namespace {

// Encodes the value on top of the stack both ways, compact and pretty, and
// checks that they agree; pops the value.
void expectSameEncoding(lua_State* L, const std::string& label) {
    for (const bool pretty : {false, true}) {
        std::string tree, direct;
        const Outcome treeCall = outcome(L, [&] {
            tree = qm2::toJSONThroughTree(L, -1, pretty);
            return 0;
        });
        const Outcome directCall = outcome(L, [&] {
            direct = qm2::toJSON(L, -1, pretty);
            return 0;
        });
        EXPECT_EQ(directCall.error, treeCall.error) << label;
        EXPECT_EQ(direct, tree) << label;
        // The text as scripts get it: written into the thread's kept room,
        // which the values before this one have left behind.
        const int value = lua_gettop(L);
        std::string pushed;
        const Outcome pushCall = outcome(L, [&] {
            qm2::pushJSON(L, value, pretty);
            size_t length = 0;
            const char* text = lua_tolstring(L, -1, &length);
            pushed.assign(text, length);
            lua_pop(L, 1);
            return 0;
        });
        EXPECT_EQ(pushCall.error, treeCall.error) << label;
        EXPECT_EQ(pushed, tree) << label;
    }
    lua_pop(L, 1);
}

TEST(JsonDirectEncode, AgreesWithTheTreeOnChosenValues) {
    const char* values[] = {
        "nil", "true", "false", "0", "-0.0", "0.0", "1.0", "150", "151", "-26", "0.1 + 0.2", "2^53", "2^53 + 1",
        "math.tointeger(2^53) + 1", "math.maxinteger", "math.mininteger", "2^63", "-2^63", "1e300", "1/0", "-1/0",
        "0/0", "5e-324", "''", "'a\\0b'", "'\\255\\254 \\1 \\127 \"\\\\/'", "print", "io.stdout", "coroutine.create(print)",
        "{}", "{{}}", "{1, 2, 3}", "{1, nil, 3}", "{nil, 2}", "{[0] = 'z', 'a', 'b'}", "{[-1] = 1, [0.5] = 2, [1] = 3}",
        "{[1.5] = 1, [1] = 2, [2] = 3}", "{[4294967295] = 1, [4294967296] = 2}", "{[2^53] = 1, [-2^53] = 2}",
        "{[math.tointeger(2^53) + 1] = 1, [math.tointeger(2^53) + 2] = 2}", "{[2^63] = 1}", "{[1/0] = 1}",
        "{[-1/0] = 1}", "{[1234567.5] = 1, [0.1] = 2, [1e-7] = 3, [-1e20 + 0.5] = 4}", "{a = 1, b = {c = {1, 2}}}",
        "{['1'] = 'text', [1] = 'number'}", "{['\\0k\\n'] = 'v\\0', [''] = 1, ['\\255'] = 2}",
        "{[true] = 1, [1] = 2}", "{[false] = 'f', [0] = 0}", "{[true] = 1}", "{[{}] = 1}", "{[print] = 1}",
        "{x = print, y = {z = io.stdout}}", "{print}", "{{x = print}}", "{1, {2, {3, print}}}", "{a = {print}}",
        "{[1] = 1, [3] = print}", "{[2] = print}", "{[0] = print, 1}",
        "(function() local t = {1} return {a = t, b = t} end)()",
        "(function() local t = {} t.me = t return t end)()",
        "(function() local t = {} return {t, {[t] = 1}} end)()",
        "(function() local t = {} for i = 2, 200 do t = {t} end return t end)()",
        "(function() local t = {} for i = 2, 201 do t = {t} end return t end)()",
        "(function() local t = {} for i = 2, 201 do t = {t, print} end return t end)()",
        "(function() local s = {} local t = s for i = 2, 150 do t = {t} end return {t, (function() local u = {t} for i = 1, 60 do u = {u} end return u end)()} end)()",
        "(function() local s = {} local t = s for i = 2, 150 do t = {t} end return {t, (function() local u = {t} for i = 1, 60 do u = {u} end return u end)(), {print}} end)()",
        "(function() local t = {} t.me = t return {t, {print}} end)()",
        // A table reached again after many others; records of one shape and of others between them.
        "(function() local t = {} for i = 1, 100 do t[i] = {i} end t[101] = t[3] return t end)()",
        "{{a = 1, b = 2, c = 3}, {a = 4, b = 5, c = 6}, {c = 1, b = 2}, {b = 1, a = 2, c = 3}, {a = 1, b = 2, d = 3}}",
        // Records of one shape whose list and place lie at one depth, names
        // that need escapes among them; names after whole-number keys.
        ("(function() local t = {} for i = 1, 4 do t[i] = {['q\"'] = i, list = {i, i}, "
         "place = {x = i, ['\\n\\1'] = -i}} end t[5] = {list = {}, place = {y = 1}} return t end)()"),
        "{1, 2, x = 3, [-1] = 4}", "{{1, x = 1}, {x = 2}, {2, x = 3}}",
        "(function() local t = {} for i = 1, 1000 do t[i] = i * 0.5 end t.n = 1000 return t end)()",
        "setmetatable({}, {__index = function() return 1 end, __pairs = error})",
        // Every byte, in a text and in a key: each escape as RapidJSON writes it,
        // in short texts and names (written in one claimed room) and long ones.
        ("(function() local t = {} for i = 0, 255 do local c = string.char(i) t[#t + 1] = c "
         "t['k' .. c] = 'v' .. c .. string.rep(c, i % 70) end return t end)()"),
        ("(function() local b = {} for i = 0, 255 do b[#b + 1] = string.char(i) end local s = table.concat(b) "
         "return {s, [s .. s] = s} end)()"),
    };
    LuaTestState lua;
    lua_State* L = lua.get();
    for (const char* value : values) {
        ASSERT_EQ(luaL_loadstring(L, (std::string("return ") + value).c_str()), LUA_OK) << value;
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), LUA_OK) << value;
        expectSameEncoding(L, value);
    }
    // No value at all, above the top.
    EXPECT_EQ(qm2::toJSON(L, lua_gettop(L) + 1, false), qm2::toJSONThroughTree(L, lua_gettop(L) + 1, false));
}

// A table with more keys than the stack has room for a value and a key's
// copy each, but room for one slot each, written from a nearly full stack.
TEST(JsonDirectEncode, AgreesWithTheTreeOnANearlyFullStack) {
    LuaTestState lua;
    lua_State* L = lua.get();
    constexpr int kLuaLargestStack = 1000000;  // LUAI_MAXSTACK
    constexpr int kLeft = 50000;
    ASSERT_TRUE(lua_checkstack(L, kLuaLargestStack - kLeft));
    lua_settop(L, kLuaLargestStack - kLeft);
    ASSERT_EQ(luaL_loadstring(L, "local t = {n = 1, z = {1, 2}} for i = 1, 40000 do t[i] = i % 7 end "
                                 "t[20000] = {a = 1, b = {}} return t"),
              LUA_OK);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), LUA_OK);
    expectSameEncoding(L, "40,000 keys");
    // Without room for one slot a key either, it goes the way through the tree.
    lua_settop(L, kLuaLargestStack - 30000);
    ASSERT_EQ(luaL_loadstring(L, "local t = {} for i = 1, 40000 do t[i] = i end return t"), LUA_OK);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), LUA_OK);
    expectSameEncoding(L, "40,000 keys, less room");
}

// Builds random Lua values: the kinds of JSON data, and now and then what
// JSON cannot hold as it is (odd keys and numbers, functions, shared tables).
class ValueGenerator {
public:
    ValueGenerator(lua_State* L, uint32_t seed) : L(L), _random(seed) {}

    // Pushes one value.
    void push(int depth) {
        switch (pick(depth > 4 ? 6 : 9)) {
            case 0: pick(3) ? lua_pushboolean(L, static_cast<int>(pick(2))) : lua_pushnil(L); break;
            case 1:
            case 2: pushNumber(); break;
            case 3:
            case 4: pushString(); break;
            case 5:
                if (pick(20) == 0)
                    lua_getglobal(L, "print");
                else
                    pushNumber();
                break;
            case 6:
                if (_shared > 0 && pick(4) == 0) {
                    lua_rawgeti(L, LUA_REGISTRYINDEX, _shared);  // one table reached a second time
                    break;
                }
                [[fallthrough]];
            default: pushTable(depth); break;
        }
    }

    void forgetShared() {
        if (_shared > 0)
            luaL_unref(L, LUA_REGISTRYINDEX, _shared);
        _shared = 0;
    }

private:
    size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(_random); }

    void pushNumber() {
        static const double odd[] = {0.0, -0.0, 0.5, -1.5, 1e300, 5e-324, 9007199254740992.0, 9007199254740994.0,
                                     9223372036854775808.0, HUGE_VAL, -HUGE_VAL, NAN, 0.1, 1234567.5, 1e-7};
        switch (pick(4)) {
            case 0: lua_pushinteger(L, static_cast<lua_Integer>(pick(300)) - 50); break;
            case 1: lua_pushinteger(L, static_cast<lua_Integer>(_random()) >> pick(64)); break;
            case 2: lua_pushnumber(L, odd[pick(std::size(odd))]); break;
            default: lua_pushnumber(L, (static_cast<double>(pick(2000000)) - 1e6) / static_cast<double>(1 + pick(1000))); break;
        }
    }

    void pushString() {
        static const char* const pieces[] = {"a", "b", "name", "\0", "\n", "\"", "\xc3\xa9",
                                             "\xff", " ", "1", "nan", "\x01", "\\", "/"};
        std::string text;
        for (size_t i = 0, n = pick(4); i < n; ++i) {
            const size_t which = pick(std::size(pieces));
            text.append(pieces[which], which == 3 ? 1 : std::strlen(pieces[which]));
        }
        lua_pushlstring(L, text.data(), text.size());
    }

    void pushKey() {
        switch (pick(12)) {
            case 0: lua_pushboolean(L, static_cast<int>(pick(2))); break;
            case 1: lua_pushinteger(L, static_cast<lua_Integer>(pick(5)) - 2); break;
            case 2: pushNumber(); break;
            case 3: pick(4) ? pushString() : lua_newtable(L); break;
            default: pushString(); break;
        }
    }

    void pushTable(int depth) {
        lua_newtable(L);
        const size_t arrayLength = pick(3) ? pick(6) : 0;
        for (size_t i = 1; i <= arrayLength; ++i) {
            push(depth + 1);
            lua_rawseti(L, -2, static_cast<lua_Integer>(i));
        }
        for (size_t i = 0, n = pick(5); i < n; ++i) {
            pushKey();
            if (lua_isnil(L, -1) || (lua_type(L, -1) == LUA_TNUMBER && std::isnan(lua_tonumber(L, -1)))) {
                lua_pop(L, 1);
                continue;
            }
            push(depth + 1);
            lua_rawset(L, -3);
        }
        if (_shared == 0 && pick(3) == 0) {
            lua_pushvalue(L, -1);
            _shared = luaL_ref(L, LUA_REGISTRYINDEX);
        }
    }

    lua_State* L;
    std::mt19937 _random;
    int _shared = 0;
};

TEST(JsonDirectEncode, AgreesWithTheTreeOnRandomValues) {
    LuaTestState lua;
    ValueGenerator generator(lua.get(), 26);
    for (int i = 0; i < 3000; ++i) {
        generator.push(0);
        expectSameEncoding(lua.get(), "value " + std::to_string(i));
        generator.forgetShared();
    }
}

}  // namespace
