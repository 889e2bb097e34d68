// The object of a member call: whatever form the member was bound in (a
// member pointer, a functor taking its object by pointer or as a holder, a
// raw lua_CFunction reading it from the stack, a property's getter or
// setter, a metamethod), a call on anything but an object of its class
// raises Lua's own argument error naming the member and the class it wants,
// never reaches a null object.
#include <gtest/gtest.h>

#include <string>

#include "lua/kit/lua_kit.h"
#include "tests/lua/kit/kit_test_support.h"

namespace {

struct Member {
    const char* call;  // a Lua function value, called with the object first
    const char* expect;  // its result on a real object
    const char* name;  // the member's name, as the class has it
};

// Each member, reached as a script reaches it without an object at hand:
// through the static table, or the getter and setter lists of the class.
const Member kMembers[] = {
    {"test.Shape.getX", "0.0", "getX"},
    {"test.Shape.describe", "shape at 0", "describe"},
    {"test.Shape.countedSides", "0", "countedSides"},
    {"test.Shape.__tostring", "Shape", "__tostring"},
    {"test.Service.calls", "0", "calls"},
    {"test.Service.sharedCalls", "0", "sharedCalls"},
    {"test.Service.rawCalls", "0", "rawCalls"},
    {"test.Service.__len", "0", "__len"},
    {"getmetatable(test.newService()).___getters.count", "0", "count"},
    {"getmetatable(test.newService()).___setters.count", "", "count"},
};

struct WrongSelf {
    const char* value;
    const char* got;  // what the error says it got
};

const WrongSelf kWrongSelves[] = {
    {"nil", "nil"}, {"{}", "table"}, {"5", "number"}, {"'text'", "string"}, {"test.Point(1, 2)", "test.Point"},
};

bool isShapes(const std::string& call) { return call.find("Shape") != std::string::npos; }

std::string selfFor(const std::string& call) { return isShapes(call) ? "test.Shape()" : "test.newService()"; }

TEST(ObjectSelf, EveryBoundFormRefusesAWrongObjectNamingTheMemberAndTheClass) {
    kit_test::KitState lua;
    for (const Member& member : kMembers) {
        SCOPED_TRACE(member.call);
        const std::string call = std::string("(") + member.call + ")";
        EXPECT_EQ(lua.eval(call + "(" + selfFor(member.call) + ", 0)"), member.expect);
        for (const WrongSelf& self : kWrongSelves) {
            SCOPED_TRACE(self.value);
            const std::string result = lua.eval(call + "(" + self.value + ", 0)");
            EXPECT_EQ(result, std::string("error: test:1: bad argument #1 to '") + member.name + "' (" +
                                  (isShapes(member.call) ? "test.Shape" : "test.Service") + " expected, got " +
                                  self.got + ")");
        }
    }
}

TEST(ObjectSelf, AReleasedObjectIsRefusedByEveryForm) {
    kit_test::KitState lua;
    ASSERT_EQ(lua.run("gone = test.newService() getmetatable(gone).__gc(gone)"), "");
    for (const Member& member : kMembers) {
        if (selfFor(member.call) != "test.newService()")
            continue;
        SCOPED_TRACE(member.call);
        EXPECT_EQ(lua.eval(std::string("(") + member.call + ")(gone, 0)"), "error: test:1: object was released");
    }
}

TEST(ObjectSelf, AnOperatorsMetamethodTakesItsOperandsInTheirOrder) {
    kit_test::KitState lua;
    EXPECT_EQ(lua.eval("2 + test.newService()"), "102");
    EXPECT_EQ(lua.eval("#test.newService()"), "0");
}

TEST(ObjectSelf, ASubclassObjectAndAReadOnlyOneAreTheirClassesObjects) {
    kit_test::KitState lua;
    EXPECT_EQ(lua.eval("test.Shape.countedSides(test.Square()), test.Shape.describe(test.constRing())"), "4 shape at 0");
}

}  // namespace
