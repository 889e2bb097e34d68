// Each userdata of a shared form holds one reference; collecting it or
// closing the state releases it, and nothing is released twice.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "lua/kit/lua_kit.h"
#include "tests/lua/kit/kit_test_support.h"

namespace {

using kit_test::Live;

// The counters are shared by the whole process, so each test must start and end at zero. A
// KitState declared in a test body is destroyed before TearDown runs, so the counts there are
// taken after its state has closed.
class ObjectLifetime : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Live::shapes, 0);
        ASSERT_EQ(Live::points, 0);
        ASSERT_EQ(Live::services, 0);
    }
    void TearDown() override {
        EXPECT_EQ(Live::shapes, 0);
        EXPECT_EQ(Live::points, 0);
        EXPECT_EQ(Live::services, 0);
    }
};

TEST_F(ObjectLifetime, ClosingTheStateReleasesEveryObjectForm) {
    kit_test::KitState lua;
    // Three of the five are shapes: the Shape, the Ring and the const Ring, each counted once by
    // the Shape constructor. The global table keeps them all alive until the state closes.
    ASSERT_EQ(lua.run("keep = {test.Shape(), test.makeRing(), test.Point(1, 2), test.newService(), test.constRing()}"), "");
    EXPECT_EQ(Live::shapes, 3);
    EXPECT_EQ(Live::points, 1);
    EXPECT_EQ(Live::services, 1);
    lua.close();
}

TEST_F(ObjectLifetime, CollectingTheLastUserdataDestroysTheObject) {
    kit_test::KitState lua;
    // The first full collection runs the finaliser, which destroys the object; the memory of the
    // userdata itself goes in a later one.
    ASSERT_EQ(lua.run("local s = test.Shape() s = nil collectgarbage() collectgarbage()"), "");
    EXPECT_EQ(Live::shapes, 0);
}

TEST_F(ObjectLifetime, AnObjectHeldByNativeCodeOutlivesItsUserdata) {
    engine::intrusive_ptr<kit_test::Shape> held(new kit_test::Shape);
    {
        kit_test::KitState lua;
        LuaIntf::LuaRef::globals(lua.L()).rawsetField("held", held);
        // One reference is held here and one by the userdata. Collecting the userdata takes the
        // count from 2 back to 1.
        EXPECT_EQ(held->getRefCounter(), 2);
        ASSERT_EQ(lua.run("held:setX(4) held = nil collectgarbage() collectgarbage()"), "");
        EXPECT_EQ(held->getRefCounter(), 1);
    }
    // The value set from Lua is still there after the state has closed, because both sides worked
    // on the same object.
    EXPECT_EQ(held->getX(), 4.0f);
    held.reset();
}

TEST_F(ObjectLifetime, TwoPushesOfOneObjectAreTwoUserdataOfOneObject) {
    kit_test::KitState lua;
    // Lua tells the two userdata apart, but setting x through a shows through b, since both lead
    // to one Shape.
    EXPECT_EQ(lua.eval("(function() local s = test.Shape() local a, b = test.asShape(s), test.asShape(s) "
                       "a:setX(3) return a == b, b:getX() end)()"),
              "false 3.0");
}

TEST_F(ObjectLifetime, FinalisingByHandReleasesOnceAndLeavesAReleasedObject) {
    kit_test::KitState lua;
    // The second call must find the object already released, or the reference count would be
    // lowered twice. The variable is a global because the chunks below use it again.
    EXPECT_EQ(lua.run("s = test.Shape() local gc = getmetatable(s).__gc gc(s) gc(s)"), "");
    EXPECT_EQ(Live::shapes, 0);
    EXPECT_EQ(lua.run("s:setX(1)"), "test:1: object was released");
    // An object passed as an argument goes through the same check as one whose method is called.
    EXPECT_EQ(lua.run("test.sidesOf(s)"), "test:1: object was released");
    EXPECT_EQ(lua.run("s = nil collectgarbage() collectgarbage()"), "");
    // The collection may run the finaliser again on a value destroyed by hand; a second destructor
    // call would take Live::points to -1.
    EXPECT_EQ(lua.run("local p = test.Point(1, 2) local gc = getmetatable(p).__gc gc(p) collectgarbage()"), "");
    EXPECT_EQ(Live::points, 0);
}

TEST_F(ObjectLifetime, AFinaliserAcceptsOnlyItsOwnTable) {
    kit_test::KitState lua;
    // A Ring is a Shape by inheritance and passes where a Shape is expected, but a finaliser takes
    // only userdata of exactly its own class.
    EXPECT_EQ(lua.run("local gc = getmetatable(test.Shape()).__gc gc(test.Ring())"),
              "test:1: bad argument #1 to '__gc' (test.Shape expected, got test.Ring)");
    EXPECT_EQ(lua.run("local gc = getmetatable(test.Shape()).__gc gc(5)"),
              "test:1: bad argument #1 to '__gc' (test.Shape expected, got number)");
}

TEST_F(ObjectLifetime, SharedServicesAreSharedNotCopied) {
    kit_test::KitState lua;
    // Lua's userdata and the parameter: two owners during the call.
    EXPECT_EQ(lua.eval("(function() local s = test.newService() test.useService(s) return test.useService(s), s:calls() end)()"),
              "2 2");
}

TEST_F(ObjectLifetime, ValuesAreCopiesOfTheirOwn) {
    kit_test::KitState lua;
    // Scaling by 1 gives an equal point, so only a separate copy explains that p.x stays 1.0 after
    // q.x becomes 5.0.
    EXPECT_EQ(lua.eval("(function() local p = test.Point(1, 2) local q = p:scaled(1) q.x = 5 return p.x, q.x end)()"),
              "1.0 5.0");
}

TEST_F(ObjectLifetime, BoundFunctionsReleaseWhatTheyCaptureWhenCollected) {
    auto captured = std::make_shared<int>(5);
    {
        kit_test::KitState lua;
        LuaIntf::LuaRef::globals(lua.L()).rawsetFunction("peek", [captured] { return *captured; });
        // One owner is the local variable, the other the copy inside the bound function. Closing
        // the state must bring the count back to 1.
        EXPECT_EQ(captured.use_count(), 2);
        EXPECT_EQ(lua.eval("peek()"), "5");
    }
    EXPECT_EQ(captured.use_count(), 1);
}

// Small plain callables lie in the closure's own upvalues, larger,
// non-trivial or mutable ones in a userdata: every form keeps each byte of
// what it captured through collections, and what a call changes.
TEST_F(ObjectLifetime, BoundFunctionsKeepWhatTheyCaptureInEveryForm) {
    kit_test::KitState lua;
    const LuaIntf::LuaRef globals = LuaIntf::LuaRef::globals(lua.L());
    static int target = 41;
    const int* pointer = &target;
    const int a = -7, b = 1 << 30;
    const double d = -0.1;
    // The values are picked to show damage: all bits set, only the top bit set, and a pattern
    // whose eight bytes all differ, so a lost or swapped byte changes the result.
    const int64_t w1 = -1, w2 = INT64_MIN, w3 = 0x0123456789abcdef, w4 = 3;
    const auto shared = std::make_shared<std::string>("shared");
    globals.rawsetFunction("none", [] { return std::string("none"); });
    globals.rawsetFunction("pointer", [pointer] { return *pointer + 1; });
    globals.rawsetFunction("mixed", [a, b, d] { return std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(d); });
    globals.rawsetFunction("fourWords", [w1, w2, w3, w4] { return w1 == -1 && w2 == INT64_MIN && w3 == 0x0123456789abcdef && w4 == 3; });
    // One int more than the four words before it, which makes the capture larger than 32 bytes.
    // The sum is -1 + 3 - 7 = -5.
    globals.rawsetFunction("fiveWords", [w1, w2, w3, w4, a] { return w1 + w4 + a == -5 && w2 == INT64_MIN && w3 == 0x0123456789abcdef; });
    globals.rawsetFunction("owning", [shared] { return *shared; });
    globals.rawsetFunction("counting", [count = 0]() mutable { return ++count; });
    // Collecting before the first call would expose captured data that nothing keeps alive.
    ASSERT_EQ(lua.run("collectgarbage() collectgarbage()"), "");
    EXPECT_EQ(lua.eval("none(), pointer(), mixed(), fourWords(), fiveWords(), owning()"),
              "none 42 -7 1073741824 -0.100000 true true shared");
    // A mutable lambda's captures are the same from call to call.
    EXPECT_EQ(lua.eval("counting(), counting(), counting()"), "1 2 3");
}

TEST_F(ObjectLifetime, BorrowedObjectsAreNeverReleasedByLua) {
    kit_test::KitState lua;
    EXPECT_EQ(lua.eval("test.note().text"), "lent");
    // The write goes through a temporary that the collection may then take. The next read finds
    // the new text because it is stored in the native object, which Lua does not own.
    ASSERT_EQ(lua.run("test.note().text = 'changed' collectgarbage()"), "");
    EXPECT_EQ(lua.eval("test.note().text"), "changed");
}

}  // namespace
