// The JSON functions as scripts call them, through a real Lua state. Every
// JSON text they produce is also checked by an independent parser (Python's).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "lua/script/json_lua.h"
#include "tests/script/lua_test_state.h"

namespace {

using script_test::LuaTestState;

// Checks every recorded text with Python's json module, which refuses NaN
// and Infinity here and reads bytes that are not UTF-8 as they are.
bool validJson(const std::vector<std::string>& texts, std::string& report) {
    // Each text goes into a file of its own, so arbitrary bytes never pass through the shell. The
    // files are named by index, which lets a report line be traced back to the order of recording.
    char folder[] = "/tmp/json_bridge_test.XXXXXX";
    if (!mkdtemp(folder)) {
        report = "mkdtemp failed";
        return false;
    }
    std::string arguments;
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string path = std::string(folder) + "/" + std::to_string(i) + ".json";
        std::ofstream(path, std::ios::binary) << texts[i];
        // The paths need no quotes, being made of the folder name and digits. They all travel in
        // one command, so the system's limit on command length also bounds how many texts a test
        // can record.
        arguments += " " + path;
    }
    // The script sits between double quotes of the shell, so it must not contain a double quote, a
    // dollar sign or a backquote itself. json.loads accepts NaN and the infinities unless
    // parse_constant objects; refuse raises ValueError, the base class of the module's own parse
    // error, so one except clause catches both.
    const std::string command =
        "python3 -c \"import json, sys\n"
        "def refuse(name): raise ValueError('not JSON: ' + name)\n"
        "bad = 0\n"
        "for path in sys.argv[1:]:\n"
        "    text = open(path, encoding='utf-8', errors='surrogateescape').read()\n"
        "    try: json.loads(text, parse_constant=refuse)\n"
        "    except ValueError as error: print(path, repr(text[:200]), error); bad += 1\n"
        "sys.exit(1 if bad else 0)\" " +
        arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[512];
    // Reads up to the end of the output before pclose, so that Python can finish writing and its
    // exit status is its own. If popen failed, the loop is skipped and the status becomes -1.
    while (pipe && fgets(buffer, sizeof buffer, pipe))
        report += buffer;
    const int status = pipe ? pclose(pipe) : -1;
    // The files have to go first, as rmdir removes only an empty folder.
    for (size_t i = 0; i < texts.size(); ++i)
        std::remove((std::string(folder) + "/" + std::to_string(i) + ".json").c_str());
    rmdir(folder);
    // A missing python3 makes the shell exit with a nonzero status, so the check then fails
    // instead of passing unnoticed.
    return status == 0;
}

// Gives each test a new Lua state with the three functions as globals. Texts obtained through
// json() collect in outputs, and TearDown passes them to Python together, so the interpreter
// starts at most once per test and not once per text.
class JsonBridge : public ::testing::Test {
protected:
    JsonBridge() {
        lua_register(lua.get(), "toJSON", qm2::luaToJSON);
        lua_register(lua.get(), "fromJSON", qm2::luaFromJSON);
        lua_register(lua.get(), "json_pretty", qm2::luaJsonPretty);
    }

    void TearDown() override {
        // Tests that recorded nothing do not start Python. A failed check here still counts
        // against the test that has just run.
        if (outputs.empty())
            return;
        std::string report;
        EXPECT_TRUE(validJson(outputs, report)) << report;
    }

    // The text that toJSON or json_pretty gives in the chunk; recorded for the JSON check.
    std::string json(const std::string& chunk) {
        std::string text = lua.eval(chunk);
        outputs.push_back(text);
        return text;
    }

    // The error message that the chunk raises, or "no error".
    std::string error(const std::string& chunk) {
        // The chunk becomes the body of a function called by pcall, so it may declare locals, and
        // a raised message comes back as an ordinary result to compare.
        return lua.eval("local ok, message = pcall(function() " + chunk +
                        " end) return ok and 'no error' or message");
    }

    LuaTestState lua;
    std::vector<std::string> outputs;
};

TEST_F(JsonBridge, TablesBecomeObjects) {
    // Lists are written as objects too, with their indexes as string keys.
    EXPECT_EQ(json("return toJSON({10, 20})"), R"({"1":10,"2":20})");
    EXPECT_EQ(json("return toJSON({})"), "{}");
    EXPECT_EQ(json("return toJSON()"), "null");
    EXPECT_EQ(json("return toJSON(nil)"), "null");
    // true is written as the key "1" and so meets the number 1; a single entry is left, the one of
    // true.
    EXPECT_EQ(json("return toJSON({[true] = 1, [1] = 2})"), R"({"1":1})");
    // false becomes "0", and number keys keep six significant digits: 1234567.5 turns into
    // 1.23457e+06. The keys come out in byte order, which makes the text predictable although
    // Lua's own traversal order is not.
    EXPECT_EQ(json("return toJSON({[false] = 'f', b = true, [-3] = 1, [0.1] = 2, [1234567.5] = 3})"),
              R"({"-3":1,"0":"f","0.1":2,"1.23457e+06":3,"b":true})");
    // A table that is reached twice is written twice; just a table that contains itself is
    // refused, as WhatToJsonRefuses shows.
    EXPECT_EQ(json("local t = {1} return toJSON({a = t, b = t})"), R"({"a":{"1":1},"b":{"1":1}})");
    EXPECT_EQ(json("return toJSON({x = print, y = {z = io.stdout}})"), R"({"x":null,"y":{"z":null}})");
    EXPECT_EQ(json("return toJSON(print)"), "null");
}

TEST_F(JsonBridge, NumbersAsIntegersOrShortestDoubles) {
    // The value decides the form, not Lua's number subtype: 1.0 and 2^53 are floats, yet they are
    // written as integers. Above 2^53 the nearest double is written with ".0", so math.maxinteger,
    // which rounds to 2^63, appears as the shortest digits that identify that double. 1e20 is
    // still written out in full, while 1e21 takes an exponent.
    const std::pair<const char*, const char*> cases[] = {
        {"1.0", "1"}, {"0.1", "0.1"}, {"1e20", "100000000000000000000.0"}, {"1e21", "1e21"},
        {"151", "151"}, {"-0.0", "0"}, {"2^53", "9007199254740992"}, {"2^53 + 2", "9007199254740994.0"},
        {"3.5", "3.5"}, {"1e-7", "1e-7"}, {"-123456789", "-123456789"}, {"math.maxinteger", "9223372036854776000.0"},
        // NaN and the infinities have no JSON form.
        {"0/0", "null"}, {"math.huge", "null"}, {"-math.huge", "null"},
    };
    for (const auto& [number, expected] : cases)
        EXPECT_EQ(json(std::string("return toJSON({x = ") + number + "})"), std::string(R"({"x":)") + expected + "}")
            << number;
}

TEST_F(JsonBridge, StringsEscapeOnlyWhatJsonRequires) {
    // Inside the raw literal the escapes belong to Lua and are decimal: \31 is the control
    // character 1F. The slash, byte 127 and the bytes above it pass unchanged, even 255, which is
    // never valid in UTF-8.
    EXPECT_EQ(json(R"(return toJSON("a\"b\\c/\b\f\n\r\t\1\31\127\195\169\255"))"),
              "\"a\\\"b\\\\c/\\b\\f\\n\\r\\t\\u0001\\u001F\x7F\xC3\xA9\xFF\"");
    EXPECT_EQ(json(R"(return toJSON({["\0k\n"] = "v\0"}))"), R"({"\u0000k\n":"v\u0000"})");
}

TEST_F(JsonBridge, PrettyForm) {
    // Levels are indented by four spaces, and list indexes are ordinary string keys here as well.
    EXPECT_EQ(json("return toJSON({a = 1, b = {1, 2}}, true)"),
              "{\n"
              "    \"a\": 1,\n"
              "    \"b\": {\n"
              "        \"1\": 1,\n"
              "        \"2\": 2\n"
              "    }\n"
              "}");
    // Pretty by Lua truth: 0 and "" count as true, false and nil do not.
    EXPECT_EQ(json("return toJSON({}, 0)"), "{}");
    EXPECT_EQ(json("return toJSON({x = {}}, '')"), "{\n    \"x\": {}\n}");
    EXPECT_EQ(json("return toJSON({x = 1}, false)"), R"({"x":1})");
    EXPECT_EQ(json("return toJSON({x = 1}, nil)"), R"({"x":1})");
}

TEST_F(JsonBridge, WhatToJsonRefuses) {
    // A function in a list position is refused, and so is one in a table that stands there,
    // whereas under the string keys of TablesBecomeObjects it is written as null.
    EXPECT_EQ(error("toJSON({print})"), "serialize: structure contains unsupported data types");
    EXPECT_EQ(error("toJSON({{x = print}})"), "serialize: structure contains unsupported data types");
    EXPECT_EQ(error("toJSON({[{}] = 1})"), "objects or arrays are not supported in the json index");
    EXPECT_EQ(error("toJSON({[print] = 1})"), "type cast");
    EXPECT_EQ(error("local t = {} t.me = t toJSON(t)"), "unserialize error table cycle");
    // The first table counts as level 1 and the loop wraps it 200 times, which makes 201 levels.
    // The next case stops one short, at 200, the deepest nesting accepted.
    EXPECT_EQ(error("local t = {} for i = 2, 201 do t = {t} end toJSON(t)"), "serialize: structure nested too deeply");
    EXPECT_EQ(error("local t = {} for i = 2, 200 do t = {t} end toJSON(t)"), "no error");
}

TEST_F(JsonBridge, FromJsonBuildsLuaValues) {
    EXPECT_EQ(lua.eval("local t = fromJSON('[1, 2, 3]') return #t .. t[1] .. t[2] .. t[3]"), "3123");
    // Keys that read as numbers become number keys, so the length operator sees a list of two.
    // This is what lets a list survive toJSON, which writes its indexes as strings.
    EXPECT_EQ(lua.eval(R"(local t = fromJSON('{"1": "a", "2": "b"}') return #t .. t[1] .. t[2])"), "2ab");
    EXPECT_EQ(lua.eval(R"(local t = fromJSON('{"a": null, "b": 1}') return tostring(t.a) .. t.b)"), "nil1");
    // A null leaves its position empty, and the elements after it keep their indexes.
    EXPECT_EQ(lua.eval(R"(local t = fromJSON('[1, null, 3]') return tostring(t[2]) .. t[3])"), "nil3");
    // "1e3" turns into the number 1000 and "-2" into -2, but "nan" stays a string, as NaN cannot
    // be a Lua table key.
    EXPECT_EQ(lua.eval(R"(local t = fromJSON('{"1e3": 5, "nan": 6, "-2": 7}') return t[1000] .. t.nan .. t[-2])"),
              "567");
    // When a key is repeated, the last value wins.
    EXPECT_EQ(lua.eval(R"(local t = fromJSON('{"a": 1, "a": 2}') return t.a)"), "2");
    // The long brackets keep Lua from touching the escape, so the JSON parser itself produces the
    // zero byte. The key is stored with its full length, which is why t.a finds nothing.
    EXPECT_EQ(lua.eval(R"(local t = fromJSON([[{"a\u0000b": 1}]]) return tostring(t.a) .. t["a\0b"])"), "nil1");
    // Nine bytes: a, the zero byte and b take one each, the accented letter two, and the surrogate
    // pair joins into a single four-byte character.
    EXPECT_EQ(lua.eval(R"(local s = fromJSON([["a\u0000b\u00e9\ud83d\ude00"]]) return #s .. ' ' .. s:byte(2))"),
              "9 0");
    EXPECT_EQ(lua.eval(R"(return fromJSON('[true, false, "x", {}]')[4] ~= nil)"), "true");
    EXPECT_EQ(lua.eval("return fromJSON(123)"), "123");
    EXPECT_EQ(lua.eval("return select(2, pcall(fromJSON, {}))"), "bad argument #1 to 'fromJSON' (string expected, got table)");
    EXPECT_EQ(lua.eval("return select(2, pcall(fromJSON))"), "bad argument #1 to 'fromJSON' (string expected, got no value)");
}

TEST_F(JsonBridge, FromJsonNumberSubtypes) {
    // Integral values arrive as Lua integers from -25 to 150 and as floats just outside, at -26
    // and 151, however they are spelled: 1e2 is the integer 100. tostring shows 14 significant
    // digits, hence the shortened form of 2^53.
    const std::pair<const char*, const char*> cases[] = {
        {"150", "integer 150"}, {"151", "float 151.0"}, {"-25", "integer -25"}, {"-26", "float -26.0"},
        {"0.5", "float 0.5"}, {"1e2", "integer 100"}, {"9007199254740992", "float 9.007199254741e+15"},
        {"18446744073709551615", "float 1.844674407371e+19"}, {"-0", "integer 0"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(lua.eval(std::string("local v = fromJSON('") + text + "') return math.type(v) .. ' ' .. tostring(v)"),
                  expected)
            << text;
    // This is 2^53 + 1, which no double can hold, so the integer raises an error and is not
    // rounded. Written with ".0" the same digits count as a decimal and are rounded, as
    // DecimalsReadAsTheNearestDouble shows.
    EXPECT_EQ(error("fromJSON('9007199254740993')"), qm2::kFromJsonInexactInteger);
}

// A decode holds the collector off while it builds (nothing it makes can be
// freed before it returns); whichever way it ends, a running collector runs
// again after it and a stopped one stays stopped.
TEST_F(JsonBridge, TheCollectorRunsAsBeforeAfterEveryDecode) {
    const char* decodes[] = {
        "fromJSON('{\"a\": [1, 2, {\"b\": \"c\"}]}')",  // decoded
        "fromJSON('[1,]')",                                   // a parse failure
        "pcall(fromJSON, '9007199254740993')",                // raised, through the tree
        "pcall(fromJSON, {})",                                // refused argument
    };
    // Each decode runs once with the collector going and once with it stopped. The second chunk
    // notes the state before it restarts the collector, so the next round begins with a running
    // one again.
    for (const char* decode : decodes) {
        EXPECT_EQ(lua.eval(std::string(decode) + " return collectgarbage('isrunning')"), "true") << decode;
        EXPECT_EQ(lua.eval(std::string("collectgarbage('stop') ") + decode +
                           " local running = collectgarbage('isrunning') collectgarbage('restart') return running"),
                  "false")
            << decode;
    }
}

// The number that fromJSON reads from the text, as a double.
double decoded(lua_State* L, const std::string& text) {
    // A return value of 1 means that a single result was pushed; the pop below takes it off,
    // leaving the stack as it was.
    EXPECT_EQ(qm2::fromJSON(L, text.c_str()), 1) << text;
    const double number = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return number;
}

// Compares the representation because == treats 0.0 and -0.0 as equal, so a wrong sign on a number
// that underflowed would go unnoticed.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A worked case: 9007199254740993 is 2^53 + 1, midway between the doubles 2^53 and 2^53 + 2, and
// goes to the even 2^53. With a 1 added far behind the point it lies above the middle and becomes
// 2^53 + 2. The case with 750 extra zeros shows that the reader may not drop late digits, however
// many there are.
TEST_F(JsonBridge, DecimalsReadAsTheNearestDouble) {
    // Expected values as correctly rounded by Python's float().
    const std::pair<std::string, double> cases[] = {
        // The writer's form of 0.1 + 0.2, and the shortest one.
        {"0.30000000000000007", 0x1.3333333333334p-2},
        {"0.30000000000000004", 0x1.3333333333334p-2},
        {"-0.30000000000000004", -0x1.3333333333334p-2},
        {"0.1", 0x1.999999999999ap-4},
        {"1.2345678901234567e-5", 0x1.9e409302678bap-17},
        {"3.141592653589793238462643383279", 0x1.921fb54442d18p+1},
        {"7.038531e-26", 0x1.5c87fb0000000p-84},
        {"6.02214076e23", 0x1.fe185ca57c517p+78},
        {"1e23", 0x1.52d02c7e14af6p+76},
        {"8.98846567431158e307", 0x1.0000000000000p+1023},
        {"1.7976931348623157e308", 0x1.fffffffffffffp+1023},
        {"2.2250738585072012e-308", 0x1.0000000000000p-1022},
        {"2.2250738585072011e-308", 0x0.fffffffffffffp-1022},
        {"4.9406564584124654e-324", 0x0.0000000000001p-1022},
        {"2.4703282292062328e-324", 0x0.0000000000001p-1022},
        {"2.4703282292062327e-324", 0.0},
        {"1e-400", 0.0},
        {"0.000001234567890123456789e-300", 0x1.bbdff5c8c1662p-1017},
        // Halfway between two doubles: to the even one, unless any later digit tips it.
        {"9007199254740993.0", 0x1.0000000000000p+53},
        {"9007199254740993.000000000000000001", 0x1.0000000000001p+53},
        {"1.00000000000000011102230246251565404236316680908203125", 0x1.0000000000000p+0},
        {"1.00000000000000011102230246251565404236316680908203126", 0x1.0000000000001p+0},
        {"1.00000000000000011102230246251565404236316680908203125" + std::string(750, '0') + "1",
         0x1.0000000000001p+0},
        // Integers beyond the 64-bit forms.
        {"123456789012345678901234567890", 0x1.8ee90ff6c373ep+96},
        {"18446744073709551616", 0x1.0000000000000p+64},
        {"-9223372036854775809", -0x1.0000000000000p+63},
    };
    for (const auto& [text, expected] : cases) {
        const double number = decoded(lua, text);
        // The hexadecimal form shows the exact bits; a decimal print could look the same for two
        // neighbouring doubles.
        EXPECT_TRUE(sameBits(number, expected)) << text << " read as " << std::hexfloat << number;
    }
    // The pretty form holds the number that was read.
    EXPECT_EQ(lua.eval("return fromJSON(json_pretty('[0.30000000000000004]'))[1] == 0.1 + 0.2"), "true");
    // toJSON writes the list as an object with the key "1", and fromJSON turns that key back into
    // the index.
    EXPECT_EQ(lua.eval("return fromJSON(toJSON({0.1 + 0.2}))[1] == 0.1 + 0.2"), "true");
}

TEST_F(JsonBridge, DoublesRoundTripExactly) {
    // Doubles of every magnitude (random bit patterns) and short decimals
    // (a random integer scaled by a power of ten).
    std::mt19937_64 random(20240611);
    std::vector<double> numbers;
    // Counts accepted numbers, not attempts. A rejected bit pattern leaves the size even, so the
    // next attempt draws another pattern and both kinds end up with 2000 numbers.
    while (numbers.size() < 4000) {
        double number = 0;
        if (numbers.size() % 2 == 0) {
            const uint64_t bits = random();
            std::memcpy(&number, &bits, sizeof number);
        } else {
            // Gives integers from -50000000000 to 49999999999, which the next line scales by a
            // power of ten from -30 to 9.
            const auto digits = static_cast<int64_t>(random() % 100000000000ull) - 50000000000ll;
            number = static_cast<double>(digits) * std::pow(10.0, static_cast<int>(random() % 40) - 30);
        }
        // A random pattern can be an infinity or NaN; both would be written as null and could not
        // come back.
        if (std::isfinite(number))
            numbers.push_back(number);
    }
    lua_State* L = lua.get();
    lua_createtable(L, static_cast<int>(numbers.size()), 0);
    for (size_t i = 0; i < numbers.size(); ++i) {
        lua_pushnumber(L, numbers[i]);
        lua_rawseti(L, -2, static_cast<lua_Integer>(i) + 1);
    }
    // toJSON reads the table at the top of the stack and leaves it there, so the pop removes the
    // table itself.
    const std::string text = qm2::toJSON(L, -1, false);
    lua_pop(L, 1);
    ASSERT_EQ(qm2::fromJSON(L, text.c_str()), 1);
    // Counts each number that changed but prints just the first five, to keep a broad failure
    // readable.
    int changed = 0;
    for (size_t i = 0; i < numbers.size(); ++i) {
        lua_rawgeti(L, -1, static_cast<lua_Integer>(i) + 1);
        const double back = lua_tonumber(L, -1);
        lua_pop(L, 1);
        // Integral values travel as integers, so -0.0 comes back as 0.
        if (back != numbers[i] && changed++ < 5)
            ADD_FAILURE() << std::hexfloat << numbers[i] << " came back as " << back;
    }
    lua_pop(L, 1);
    EXPECT_EQ(changed, 0) << "of " << numbers.size();
}

TEST_F(JsonBridge, ParseFailuresAreResultsWithTheOffset) {
    // Failures come back as nil and a message and are not raised. Offsets count bytes from 0 and
    // point at the first byte that does not fit: in {"a" 1} that is the digit at 5, where a colon
    // was due.
    const std::pair<const char*, const char*> cases[] = {
        {"''", "nil json parse error pos=0"},
        {"'[1,]'", "nil json parse error pos=3"},
        {"'{\"a\" 1}'", "nil json parse error pos=5"},
        {"'[1] 2'", "nil json parse error pos=4"},
        {"'NaN'", "nil json parse error pos=0"},
        {"'[1, // no comments\\n 2]'", "nil json parse error pos=4"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(lua.eval(std::string("local v, m = fromJSON(") + text + ") return tostring(v) .. ' ' .. m"),
                  expected)
            << text;
    // The text ends at its first NUL.
    EXPECT_EQ(lua.eval("return fromJSON('[7]\\0garbage')[1]"), "7");
}

TEST_F(JsonBridge, NestingIsBoundedWithoutExhaustingTheStack) {
    // Builds a list nested to the given depth, with an empty one at the centre.
    const auto nested = [](int depth) {
        return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
    };
    // The loop descends through the first elements and counts a level each time. The innermost
    // list is empty, so t becomes nil after 200 steps.
    EXPECT_EQ(lua.eval("local t = fromJSON('" + nested(200) + "') local n = 0 while t do t, n = t[1], n + 1 end return n"),
              "200");
    // Offset 200 is the 201st bracket, so the limit acts as soon as it is crossed. The million
    // brackets below stop at the same place, without recursion growing with the input.
    EXPECT_EQ(lua.eval("local v, m = fromJSON('" + nested(201) + "') return m"), "json parse error pos=200");
    EXPECT_EQ(lua.eval("local v, m = fromJSON(string.rep('[', 1000000)) return m"), "json parse error pos=200");
    // 200 objects deep, each "{\"a\":" five bytes long.
    EXPECT_EQ(lua.eval("local v, m = json_pretty(string.rep('{\"a\":', 100000)) return tostring(v) .. ' ' .. m"),
              "nil json parse error pos=1000");
}

TEST_F(JsonBridge, RoundTripsThroughJson) {
    // The expected text is the length 4 followed by the elements. 5 prints without ".0" because
    // small integral values come back as integers.
    EXPECT_EQ(lua.eval("local t = fromJSON(toJSON({5, 'x', {y = true}, 0.25})) "
                       "return #t .. t[1] .. t[2] .. tostring(t[3].y) .. t[4]"),
              "45xtrue0.25");
    EXPECT_EQ(lua.eval("local s = string.char(0, 1, 31, 34, 92, 127, 200, 255) return fromJSON(toJSON({s}))[1] == s"),
              "true");
}

// Text that is not JSON has no pretty form: the same result as fromJSON's,
// not the text "null", which a caller would take for a document.
TEST_F(JsonBridge, PrettyRewritingOfTextThatDoesNotParseIsAParseFailure) {
    // Offset 1 for 'not json' arises because the n could still begin null and the o cannot follow
    // it. For '[1,' the offset 3 is the end of the text.
    const std::pair<const char*, const char*> cases[] = {
        {"'not json'", "nil json parse error pos=1"},
        {"''", "nil json parse error pos=0"},
        {"'[1,'", "nil json parse error pos=3"},
        {"'{\"a\" 1}'", "nil json parse error pos=5"},
        {"'[1] 2'", "nil json parse error pos=4"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(lua.eval(std::string("local v, m = json_pretty(") + text + ") return tostring(v) .. ' ' .. m"),
                  expected)
            << text;
    // The document null is valid and gives the text "null", which a caller can tell from the nil
    // of a failure.
    EXPECT_EQ(json("return json_pretty('null')"), "null");
}

TEST_F(JsonBridge, PrettyRewriting) {
    // The empty list stays a list. toJSON would write an empty Lua table as {}, so this text is
    // not rebuilt from Lua values; the repeated key further down survives for the same reason.
    EXPECT_EQ(json(R"(return json_pretty('{"a":[]}'))"), "{\n    \"a\": []\n}");
    // Numbers are written from their parsed value, not copied: 2.50 loses its zero and 1e2 becomes
    // 100.0. The largest unsigned 64-bit integer keeps all its digits.
    EXPECT_EQ(json(R"(return json_pretty('[1, 2.50, 1e2, -0, 18446744073709551615, {}]'))"),
              "[\n    1,\n    2.5,\n    100.0,\n    0,\n    18446744073709551615,\n    {}\n]");
    EXPECT_EQ(json(R"(return json_pretty([[{"a":"\u00e9\u0001\/","a":1}]]))"),
              "{\n    \"a\": \"\xC3\xA9\\u0001/\",\n    \"a\": 1\n}");
    // The parser reads this overlong number as infinity, which has no JSON form.
    EXPECT_EQ(json("return json_pretty('[1, 900719925474092982414674407e300]')"), "[\n    1,\n    null\n]");
    EXPECT_EQ(lua.eval("return fromJSON('[900719925474092982414674407e300]')[1]"), "inf");
    // The text opens 202 lists in total, but the parse already stops at offset 200, the 201st
    // bracket.
    EXPECT_EQ(lua.eval("return select(2, json_pretty('[" + std::string(201, '[') + std::string(201, ']') + "]'))"),
              "json parse error pos=200");
    EXPECT_EQ(lua.eval("return select(2, pcall(json_pretty))"), "bad argument #1 to 'json_pretty' (string expected, got no value)");
}

// The generator stops making tables below depth 3, so the nesting ends. It tests key == key to
// keep out NaN, which Lua refuses as a key. Values that toJSON rejects, such as functions in list
// positions, are skipped through pcall, so fewer than 300 texts arrive. Even rounds use the pretty
// form.
TEST_F(JsonBridge, EveryOutputOfVariedValuesIsValidJson) {
    // Tables of every kind of key and value, with strings of arbitrary bytes.
    lua.push(R"(
        math.randomseed(7)
        local function text()
            local bytes = {}
            for i = 1, math.random(0, 12) do bytes[i] = math.random(0, 255) end
            return string.char(table.unpack(bytes))
        end
        local numbers = {0, -0.0, 1, -1, 150, 151, -26, 0.1, 1e300, -1e-300, 2^53, 2^63, 0/0, math.huge,
                         -math.huge, math.maxinteger, math.mininteger, 5e-324}
        local function value(depth)
            local kind = math.random(1, depth > 3 and 4 or 6)
            if kind == 1 then return numbers[math.random(#numbers)]
            elseif kind == 2 then return text()
            elseif kind == 3 then return math.random() < 0.5
            elseif kind == 4 then return print
            end
            local t = {}
            for i = 1, math.random(0, 4) do t[i] = value(depth + 1) end
            for i = 1, math.random(0, 4) do
                local key = math.random(1, 3) == 1 and text() or numbers[math.random(#numbers)]
                if key == key then t[key] = value(depth + 1) end
            end
            return t
        end
        local outputs = {}
        for i = 1, 300 do
            local ok, json = pcall(toJSON, value(0), i % 2 == 0)
            if ok then outputs[#outputs + 1] = json end
        end
        return outputs
    )");
    // The list that the chunk returned is still on top of the stack and stays there until the
    // final pop.
    lua_State* L = lua.get();
    const lua_Integer count = luaL_len(L, -1);
    // Guards against a test that passes because nearly everything was refused and little was left
    // to check.
    EXPECT_GT(count, 100);
    for (lua_Integer i = 1; i <= count; ++i) {
        lua_rawgeti(L, -1, i);
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        // Copies the text before the pop, because Lua guarantees the pointer only while the string
        // is on the stack. The check itself follows in TearDown.
        outputs.emplace_back(text, length);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

}  // namespace
