// Arguments are read by the bound callable's parameter types with Lua's own
// checks, and results are pushed by the return type.
#include <gtest/gtest.h>

#include "tests/lua/kit/kit_test_support.h"

namespace {

// Each case is a Lua expression evaluated in a fresh test state, with the outcome compared as
// text. Several results come back joined by spaces, and a raised error comes back as text starting
// with "error: ", so values and refusals share one table format. The tables below group the cases
// by parameter kind and all feed the same test body.
struct Case {
    const char* expression;
    const char* expected;  // exact result, or the start of "error: ..." text
};

class ArgumentConversion : public testing::TestWithParam<Case> {};

// The expected text picks the comparison: rfind with position 0 is a starts-with check, so an
// "error: " case matches by its beginning and may leave off the tail of a long message. Any other
// case must match the whole result.
TEST_P(ArgumentConversion, ConvertsAsLuaChecksDo) {
    kit_test::KitState lua;
    const Case& c = GetParam();
    const std::string result = lua.eval(c.expression);
    if (std::string(c.expected).rfind("error: ", 0) == 0)
        EXPECT_EQ(result.rfind(c.expected, 0), 0u) << c.expression << " gave " << result;
    else
        EXPECT_EQ(result, c.expected) << c.expression;
}

// A float or a numeric string passes when it has an exact integer value, so 5.0 and '7' are taken
// and 5.5 is refused. A value too wide for the parameter wraps instead of raising: 300 - 256 = 44
// for u8, 70000 - 65536 = 4464 for i16.
const Case kIntegers[] = {
    {"test.int32(5)", "5"},
    {"test.int32(5.0)", "5"},
    {"test.int32('7')", "7"},
    {"test.int32(-2^31)", "-2147483648"},
    {"test.u8(300)", "44"},
    {"test.i16(70000)", "4464"},
    {"test.i64(2^53)", "9007199254740992"},
    {"test.int32(5.5)", "error: test:1: bad argument #1 to 'int32' (number has no integer representation)"},
    {"test.int32(nil)", "error: test:1: bad argument #1 to 'int32' (number expected, got nil)"},
    {"test.int32()", "error: test:1: bad argument #1 to 'int32' (number expected, got no value)"},
    {"test.int32('x')", "error: test:1: bad argument #1 to 'int32' (number expected, got string)"},
    {"test.colour(4)", "1"},
};
INSTANTIATE_TEST_SUITE_P(Integers, ArgumentConversion, testing::ValuesIn(kIntegers));

// A floating result is pushed as a Lua float, so the integer 3 comes back as "3.0".
const Case kNumbers[] = {
    {"test.num(1.5)", "1.5"},
    {"test.num(3)", "3.0"},
    {"test.num('2.25')", "2.25"},
    // A float parameter rounds to single precision.
    {"string.format('%.10g', test.flt(0.1))", "0.1000000015"},
    {"test.num({})", "error: test:1: bad argument #1 to 'num' (number expected, got table)"},
};
INSTANTIATE_TEST_SUITE_P(Numbers, ArgumentConversion, testing::ValuesIn(kNumbers));

// Numbers are taken as strings, as Lua does, but booleans are not. The doubled backslash leaves
// the escape for Lua to turn into a zero byte; the length 3 shows that the text is not cut there.
const Case kStrings[] = {
    {"test.str('abc')", "abc"},
    {"test.str(12)", "12"},
    {"test.str(1.5)", "1.5"},
    {"test.view('a\\0b')", "3"},
    {"test.cstr(7)", "7"},
    {"#test.zeroes()", "3"},
    {"test.str(true)", "error: test:1: bad argument #1 to 'str' (string expected, got boolean)"},
    {"test.str()", "error: test:1: bad argument #1 to 'str' (string expected, got no value)"},
};
INSTANTIATE_TEST_SUITE_P(Strings, ArgumentConversion, testing::ValuesIn(kStrings));

// Lua truth applies: nil and false are false, while 0, the empty string and the word 'false' are
// true. A missing argument reads as false and raises nothing.
const Case kBooleans[] = {
    {"test.boolean()", "false"},      {"test.boolean(nil)", "false"}, {"test.boolean(false)", "false"},
    {"test.boolean(0)", "true"},      {"test.boolean('')", "true"},   {"test.boolean({})", "true"},
    {"test.boolean('false')", "true"},
};
INSTANTIATE_TEST_SUITE_P(Booleans, ArgumentConversion, testing::ValuesIn(kBooleans));

// A missing argument and an explicit nil stay distinct here: "empty" against "nil". In around(1)
// the missing reference at position 2 is accepted, so the error names position 3.
const Case kReferences[] = {
    {"test.ref()", "empty"},
    {"test.ref(nil)", "nil"},
    {"test.ref(false)", "boolean"},
    {"test.ref({})", "table"},
    // A reference always takes exactly one position.
    {"test.around(1, nil, 3)", "4 nil"},
    {"test.around(1, 'x', 3)", "4 string"},
    {"test.around(1)", "error: test:1: bad argument #3 to 'around' (number expected, got no value)"},
};
INSTANTIATE_TEST_SUITE_P(References, ArgumentConversion, testing::ValuesIn(kReferences));

// select('#') counts results, so 0 proves that a function without a result pushes nothing; a
// pushed nil would count as 1.
const Case kStateAndResults[] = {
    // The state takes no position: the integer is argument 1.
    {"test.withState(5)", "105"},
    {"test.raw(1, 2, 3)", "3 raw"},
    {"test.pair(9)", "9 second true"},
    {"select('#', test.nothing())", "0"},
};
INSTANTIATE_TEST_SUITE_P(StateAndResults, ArgumentConversion, testing::ValuesIn(kStateAndResults));

// Whether nil is accepted depends on the parameter: asShape passes it through and holdShape takes
// a missing object, while sidesOf raises. In the chained case (1 + 2) * 3 gives 9.0.
const Case kObjects[] = {
    {"test.sidesOf(test.Square())", "4"},
    {"test.pointSum(test.Point(1, 2))", "3.0"},
    {"test.Point(1, 2):scaled(3):sum()", "9.0"},
    {"test.asShape(nil)", "nil"},
    {"test.holdShape()", "-1"},
    // One reference held by Lua, one by the parameter.
    {"test.holdShape(test.Shape())", "2"},
    {"test.sidesOf(nil)", "error: test:1: bad argument #1 to 'sidesOf' (expect userdata, got nil)"},
    {"test.pointSum(test.Shape())", "error: test:1: bad argument #1 to 'pointSum' (class<test.Point> expected, got class<test.Shape>)"},
};
INSTANTIATE_TEST_SUITE_P(Objects, ArgumentConversion, testing::ValuesIn(kObjects));

}  // namespace
