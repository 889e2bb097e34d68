// The object of a member call: whatever form the member was bound in (a
// member pointer, a functor taking its object by pointer or as a holder, a
// raw lua_CFunction reading it from the stack, a property's getter or
// setter, a metamethod), a call on anything but an object of its class
// raises the kit's error, never reaches a null object.
#include <gtest/gtest.h>

#include <string>

#include "lua/kit/lua_kit.h"
#include "tests/lua/kit/kit_test_support.h"

namespace {

struct Member {
    const char* call;  // a Lua function value, called with the object first
    const char* expect;  // its result on a real object
};

// Each member, reached as a script reaches it without an object at hand:
// through the static table, or the getter and setter lists of the class.
const Member kMembers[] = {
    {"test.Shape.getX", "0.0"},
    {"test.Shape.describe", "shape at 0"},
    {"test.Shape.countedSides", "0"},
    {"test.Shape.__tostring", "Shape"},
    {"test.Service.calls", "0"},
    {"test.Service.sharedCalls", "0"},
    {"test.Service.rawCalls", "0"},
    {"test.Service.__len", "0"},
    {"getmetatable(test.newService()).___getters.count", "0"},
    {"getmetatable(test.newService()).___setters.count", ""},
};

struct WrongSelf {
    const char* value;
    const char* error;
};

const WrongSelf kWrongSelves[] = {
    {"nil", "expect userdata, got nil"},
    {"{}", "expect userdata, got table"},
    {"5", "expect userdata, got number"},
    {"'text'", "expect userdata, got string"},
    {"test.Point(1, 2)", "expected, got class<test.Point>"},
};

std::string selfFor(const std::string& call) {
    return call.find("Shape") != std::string::npos ? "test.Shape()" : "test.newService()";
}

TEST(ObjectSelf, EveryBoundFormRefusesAWrongObjectWithTheKitsError) {
    kit_test::KitState lua;
    for (const Member& member : kMembers) {
        SCOPED_TRACE(member.call);
        const std::string call = std::string("(") + member.call + ")";
        EXPECT_EQ(lua.eval(call + "(" + selfFor(member.call) + ", 0)"), member.expect);
        for (const WrongSelf& self : kWrongSelves) {
            SCOPED_TRACE(self.value);
            const std::string result = lua.eval(call + "(" + self.value + ", 0)");
            EXPECT_EQ(result.rfind("error: ", 0), 0u) << result;
            EXPECT_NE(result.find(self.error), std::string::npos) << result;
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
