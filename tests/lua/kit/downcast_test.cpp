// An object handed to Lua arrives as its most derived registered class.
#include <gtest/gtest.h>

#include "lua/kit/lua_kit.h"
#include "tests/lua/kit/kit_test_support.h"

namespace {

struct Case {
    const char* factory;   // a test function returning the object as Shape*
    const char* typeText;  // the metatable it arrives with
};

class Downcast : public testing::TestWithParam<Case> {};

// The result depends on the object's runtime type, since the factories share one static return
// type. Each case asks the arriving object's metatable for its type text, so a walk that stops too
// early or goes too far shows up as another class name.
TEST_P(Downcast, ArrivesAsMostDerivedRegisteredClass) {
    kit_test::KitState lua;
    const std::string expression = std::string("getmetatable(test.") + GetParam().factory + "()).___type";
    EXPECT_EQ(lua.eval(expression), GetParam().typeText);
}

const Case kCases[] = {
    {"makeShape", "class<test.Shape>"},
    {"makeCircle", "class<test.Circle>"},
    {"makeRing", "class<test.Ring>"},
    {"makeSquare", "class<test.Square>"},
    // No binding of its own: the nearest registered ancestor.
    {"makeBlob", "class<test.Circle>"},
    {"constRing", "const_class<test.Ring>"},
};
INSTANTIATE_TEST_SUITE_P(TestTree, Downcast, testing::ValuesIn(kCases));

// One Ring uses members from three levels: hole from its own class, radius from Circle, and setX
// and getX from Shape. Passing it through asShape must not lose hole, and the static table
// inherits KIND and twice in the same way.
TEST(DowncastWalk, DerivedObjectsAnswerToTheirOwnAndInheritedMembers) {
    kit_test::KitState lua;
    EXPECT_EQ(lua.eval("test.makeRing():hole(), test.makeRing():radius(), test.makeRing():setX(2):getX()"), "1.0 2.5 2.0");
    EXPECT_EQ(lua.eval("test.asShape(test.Ring()):hole()"), "1.0");
    EXPECT_EQ(lua.eval("test.Ring.KIND, test.Ring.twice(4)"), "1 8");
}

TEST(DowncastWalk, DerivedObjectsAreAcceptedWhereTheParentIsExpected) {
    kit_test::KitState lua;
    EXPECT_EQ(lua.eval("test.Circle.radius(test.Ring()), test.sidesOf(test.Ring())"), "2.5 0");
}

TEST(DowncastWalk, ListsHoldOneTestPerDirectSubclassInInitOrder) {
    kit_test::KitState lua;
    lua_State* L = lua.L();
    // The plain and const forms of a class have separate registry keys and separate lists, so both
    // are checked.
    for (void* key : {LuaIntf::classKeyOf<kit_test::Shape>(), LuaIntf::constKeyOf<kit_test::Shape>()}) {
        // This and the next two reads each leave a value on the stack: the class's table, its list
        // and the first entry. The pop of 3 at the end of the loop body removes them, so every
        // round starts level.
        lua_rawgetp(L, LUA_REGISTRYINDEX, key);
        lua_getfield(L, -1, "__downcast");
        ASSERT_TRUE(lua_istable(L, -1));
        EXPECT_EQ(lua_rawlen(L, -1), 2u);  // Circle, then Square
        lua_rawgeti(L, -1, 1);
        const auto* entry = LuaIntf::toSealed<LuaIntf::detail::DowncastEntry>(L, -1);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->parent, key);
        const LuaIntf::DowncastTest test = entry->test;
        kit_test::Ring ring;
        kit_test::Square square;
        const bool isConst = key == LuaIntf::constKeyOf<kit_test::Shape>();
        // A Ring passes the first test but gets Circle's key, since an entry answers for its own
        // direct subclass and Ring is found one level further down. The Square gets nullptr, which
        // means this entry does not match. In the const list the answer is a const key, so
        // constness is kept along the walk.
        EXPECT_EQ(test(static_cast<kit_test::Shape*>(&ring), -1),
                  isConst ? LuaIntf::constKeyOf<kit_test::Circle>() : LuaIntf::classKeyOf<kit_test::Circle>());
        EXPECT_EQ(test(static_cast<kit_test::Shape*>(&square), -1), nullptr);
        lua_pop(L, 3);
    }
}

// Both states are alive at once, and the full one is built first. The class keys are shared by the
// process while the lists belong to a state, so the partial state must stop at Circle for a Ring
// and at Shape for a Square, even though the other state knows both classes.
TEST(DowncastWalk, StopsWhereThisStateHasNoListEvenIfAnotherStateHasOne) {
    kit_test::KitState full;
    kit_test::KitState partial(false);  // Shape and Circle only
    EXPECT_EQ(partial.eval("getmetatable(test.makeRing()).___type"), "class<test.Circle>");
    EXPECT_EQ(partial.eval("getmetatable(test.makeSquare()).___type"), "class<test.Shape>");
    EXPECT_EQ(full.eval("getmetatable(test.makeSquare()).___type"), "class<test.Square>");
}

// A plain Shape matches no subclass, and the walk answers with the key it started from instead of
// null. A Blob has no class of its own here and ends at Circle. The final stack check shows that
// the walk leaves nothing behind on the Lua stack.
TEST(DowncastWalk, FindDowncastClassReturnsTheStartKeyForAnUnmatchedObject) {
    kit_test::KitState lua;
    kit_test::Shape shape;
    void* start = LuaIntf::classKeyOf<kit_test::Shape>();
    EXPECT_EQ(LuaIntf::findDowncastClass(lua.L(), &shape, start), start);
    kit_test::Blob blob;
    EXPECT_EQ(LuaIntf::findDowncastClass(lua.L(), static_cast<kit_test::Shape*>(&blob), start),
              LuaIntf::classKeyOf<kit_test::Circle>());
    EXPECT_EQ(lua_gettop(lua.L()), 0);
}

}  // namespace
