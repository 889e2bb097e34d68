// Every error text of the kit, with the position of the calling script
// where Lua gives one, and native exception texts passed through exactly.
#include <gtest/gtest.h>

#include "tests/lua/kit/kit_test_support.h"

namespace {

struct Case {
    const char* code;
    const char* message;  // the error message raised by the code
};

class ErrorText : public testing::TestWithParam<Case> {};

TEST_P(ErrorText, IsExactly) {
    kit_test::KitState lua;
    EXPECT_EQ(lua.run(GetParam().code), GetParam().message) << GetParam().code;
}

const Case kFetchErrors[] = {
    // The object of a member's call: Lua's own argument error, naming the
    // member as its class has it (whatever name the script called it by).
    {"test.Shape.setX(5, 1)", "test:1: bad argument #1 to 'setX' (test.Shape expected, got number)"},
    {"test.Shape.getX()", "test:1: bad argument #1 to 'getX' (test.Shape expected, got no value)"},
    {"local move = test.Shape.setX move({}, 1)", "test:1: bad argument #1 to 'setX' (test.Shape expected, got table)"},
    {"test.Circle.radius(test.Square())", "test:1: bad argument #1 to 'radius' (test.Circle expected, got test.Square)"},
    {"test.Ring.hole(test.Circle())", "test:1: bad argument #1 to 'hole' (test.Ring expected, got test.Circle)"},
    {"test.Shape.getX(test.Point(1, 2))", "test:1: bad argument #1 to 'getX' (test.Shape expected, got test.Point)"},
    {"test.Shape.getX(io.stdout)", "test:1: bad argument #1 to 'getX' (test.Shape expected, got userdata)"},
    // An object argument of a function: Lua's argument error with the
    // fetch's own text.
    {"test.sidesOf(5)", "test:1: bad argument #1 to 'sidesOf' (expect userdata, got number)"},
    {"test.pointSum(test.Square())", "test:1: bad argument #1 to 'pointSum' (class<test.Point> expected, got class<test.Square>)"},
    {"test.Point(1, 2):scaled({})", "test:1: bad argument #1 to 'scaled' (number expected, got table)"},
    {"test.Shape.getX(test.unbound())", "test:1: unknown class, you need to register this class with lua-intf first by using LuaBinding"},
    {"test.useService(test.borrowedService())", "test:1: is not shared object"},
};
INSTANTIATE_TEST_SUITE_P(Fetch, ErrorText, testing::ValuesIn(kFetchErrors));

const Case kPropertyErrors[] = {
    {"local s = test.Shape() s.nope = 1", "test:1: property 'class<test.Shape>.nope' is not found or not writable"},
    {"local s = test.Ring() s.nope = 1", "test:1: property 'class<test.Ring>.nope' is not found or not writable"},
    {"local s = test.Shape() s.id = 1", "test:1: property 'class<test.Shape>.id' is read-only"},
    // A setter's refusal of the value, called by the kit's handler, names
    // the place of the assignment.
    {"local s = test.Shape()\ns.x = {}", "test:2: bad argument #2 to '?' (number expected, got table)"},
    {"test.Shape.KIND = 2", "test:1: property 'static_class<test.Shape>.KIND' is read-only"},
    {"test.Ring.KIND = 2", "test:1: property 'static_class<test.Shape>.KIND' is read-only"},
    {"test.VERSION = 4", "test:1: property 'module<test>.VERSION' is read-only"},
    {"test.brandNew = 4", "test:1: property 'module<test>.brandNew' is not found or not writable"},
    {"local r = test.constRing() r.x = 1", "test:1: property 'const_class<test.Shape>.x' is read-only"},
    {"local t = setmetatable({}, {__index = getmetatable(test.Shape()).__index}) return t.x",
     "test:1: invalid meta table found when try to get property 'table.x'"},
    {"local t = setmetatable({}, {__newindex = getmetatable(test.Shape()).__newindex}) t.x = 1",
     "test:1: invalid meta table found when try to set property 'table.x'"},
};
INSTANTIATE_TEST_SUITE_P(Properties, ErrorText, testing::ValuesIn(kPropertyErrors));

const Case kConstErrors[] = {
    {"test.constRing():setX(1)", "test:1: member function 'class<test.Shape>.setX' can not be access by const object"},
    {"test.constRing():grow(1)", "test:1: member function 'class<test.Shape>.grow' can not be access by const object"},
};
INSTANTIATE_TEST_SUITE_P(Const, ErrorText, testing::ValuesIn(kConstErrors));

// A conversion that refuses an argument's value by throwing
// std::invalid_argument: Lua's argument error for that argument.
const Case kRefusedConversions[] = {
    {"test.split(10, 150)", "test:1: bad argument #2 to 'split' (bad parameter: 'share')"},
    {"test.split(10, -5)", "test:1: bad argument #2 to 'split' (bad parameter: 'share')"},
    {"test.split(10, {})", "test:1: bad argument #2 to 'split' (number expected, got table)"},
};
INSTANTIATE_TEST_SUITE_P(RefusedConversions, ErrorText, testing::ValuesIn(kRefusedConversions));

const Case kNativeExceptions[] = {
    {"test.fail('boom')", "boom"},
    {"test.fail('100% sure %s %d')", "100% sure %s %d"},
    // A refused value names the caller's place, as Lua's own checks do.
    {"test.failArgument('scale: bad #1')", "test:1: scale: bad #1"},
    {"test.failArgument('100% sure %s')", "test:1: 100% sure %s"},
    {"test.failLua('from lua exception')", "from lua exception"},
    {"test.fail('')", ""},
};
INSTANTIATE_TEST_SUITE_P(NativeExceptions, ErrorText, testing::ValuesIn(kNativeExceptions));

TEST(ErrorTextReads, ReadingAnUndeclaredFieldGivesNil) {
    kit_test::KitState lua;
    EXPECT_EQ(lua.eval("test.Shape().nope"), "nil");
    EXPECT_EQ(lua.eval("test.nope"), "nil");
}

TEST(ErrorTextReads, ConstObjectsKeepTheirConstMembersAndGetters) {
    kit_test::KitState lua;
    EXPECT_EQ(lua.eval("test.constRing():getX(), test.constRing().x, test.constRing():describe()"), "0.0 0.0 shape at 0");
}

}  // namespace
