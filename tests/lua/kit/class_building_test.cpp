// Modules and classes as bindings build them: reopening, module tables
// found in place, Lua errors unwinding native frames, late subclasses.
#include <gtest/gtest.h>

#include "lua/kit/lua_kit.h"
#include "tests/lua/kit/kit_test_support.h"

namespace {

// The guard counter is static and shared by the tests of the process, so the check compares it
// with a reading taken before the error instead of with a fixed number.
TEST(ClassBuilding, ALuaErrorInsideABoundFunctionUnwindsItsNativeFrames) {
    kit_test::KitState lua;
    const int before = kit_test::Live::guards;
    EXPECT_EQ(lua.run("test.unwind('raised')"), "test:1: raised");
    EXPECT_EQ(kit_test::Live::guards, before + 1);
}

// The Ring is made before Shape is reopened, so its answer to later() shows that a member added to
// a parent reaches objects that already exist. Comparing the saved table with test.Shape shows
// that reopening extends the table instead of replacing it.
TEST(ClassBuilding, AReopenedClassKeepsItsTablesAndGainsMembers) {
    kit_test::KitState lua;
    ASSERT_EQ(lua.run("early = test.Ring() shapeTable = test.Shape"), "");
    LuaIntf::LuaBinding(lua.L())
        .beginModule("test")
        .beginClass<kit_test::Shape>("Shape")
        .addFunction("later", [](const kit_test::Shape*) { return 9; })
        .endClass()
        .endModule();
    EXPECT_EQ(lua.eval("early:later(), test.Shape == shapeTable, getmetatable(early).___type"), "9 true class<test.Ring>");
}

TEST(ClassBuilding, ASubclassBoundAfterAPushIsFoundByTheNextPush) {
    // Passing false leaves Ring unbound, so the first push settles on Circle. That push has to
    // come before the binding below: it shows that an earlier answer for the same type is not kept
    // once a closer class is registered.
    kit_test::KitState lua(false);
    EXPECT_EQ(lua.eval("getmetatable(test.makeRing()).___type"), "class<test.Circle>");
    LuaIntf::LuaBinding(lua.L())
        .beginModule("test")
        .beginExtendClass<kit_test::Ring, kit_test::Circle>("Ring")
        .endClass()
        .endModule();
    EXPECT_EQ(lua.eval("getmetatable(test.makeRing()).___type"), "class<test.Ring>");
    // The object goes in as a Ring and is returned through a Shape function, so its class is
    // looked up again on the way out.
    EXPECT_EQ(lua.eval("getmetatable(test.asShape(test.makeRing())).___type"), "class<test.Ring>");
}

TEST(ClassBuilding, AnExistingPlainTableIsReusedWithItsFields) {
    kit_test::KitState lua;
    ASSERT_EQ(lua.run("plain = {kept = 1}"), "");
    // The field kept = 1 must survive next to the new function and constant, which shows that the
    // binding adds to the script's table and does not make a new one.
    LuaIntf::LuaBinding(lua.L()).beginModule("plain").addFunction("f", [] { return 2; }).addConstant("C", 3);
    EXPECT_EQ(lua.eval("plain.kept, plain.f(), plain.C"), "1 2 3");
}

TEST(ClassBuilding, AModuleNameHoldingAnotherValueIsRefused) {
    kit_test::KitState lua;
    ASSERT_EQ(lua.run("taken = 5"), "");
    // The binding is called straight from C++, so the refusal arrives as a C++ exception and not
    // as a Lua error. The value already under the name must be left as it was.
    EXPECT_THROW(LuaIntf::LuaBinding(lua.L()).beginModule("taken"), LuaIntf::LuaException);
    EXPECT_EQ(lua.eval("taken"), "5");
}

TEST(ClassBuilding, NestedModulesCarryTheirPathAndParent) {
    kit_test::KitState lua;
    // The type text holds the full dotted path, and ___parent must be the very table of the outer
    // module, not a copy.
    LuaIntf::LuaBinding(lua.L()).beginModule("outer").beginModule("inner").addFunction("f", [] { return 1; });
    EXPECT_EQ(lua.eval("outer.inner.___type, outer.inner.___parent == outer, outer.inner.f()"), "module<outer.inner> true 1");
}

TEST(ClassBuilding, ExtendingAClassThatThisStateLacksIsRefused) {
    // A bare Lua state is used because the usual test state registers Shape, and the parent class
    // has to be absent here. It has no owner, so it is closed by hand after the try block, which
    // both outcomes reach.
    lua_State* L = luaL_newstate();
    try {
        LuaIntf::LuaBinding(L).beginModule("m").beginExtendClass<kit_test::Circle, kit_test::Shape>("Circle");
        ADD_FAILURE() << "no exception";
    } catch (const LuaIntf::LuaException& error) {
        EXPECT_STREQ(error.what(), LuaIntf::kUnknownClassText);
    }
    lua_close(L);
}

TEST(ClassBuilding, StaticTablesOfferTheirClassMembers) {
    kit_test::KitState lua;
    // Members are called with a dot, so the object is passed as the first argument. setX returns
    // its object, which lets the nested call feed getX, and Ring's table finds getX although Shape
    // declares it.
    EXPECT_EQ(lua.eval("test.Shape.getX(test.Shape():setX(6)), test.Ring.getX(test.Ring()), test.Shape.twice(3)"),
              "6.0 0.0 6");
}

TEST(ClassBuilding, ModuleAndStaticPropertiesGoThroughTheirGettersAndSetters) {
    kit_test::KitState lua;
    // Static storage lets the getters and setters below use these variables without capturing
    // them.
    static int volume = 3;
    static int scale = 1;
    LuaIntf::LuaBinding(lua.L())
        .beginModule("settings")
        .addProperty("volume", [] { return volume; }, [](int value) { volume = value; })
        .addPropertyReadOnly("fixed", [] { return 8; })
        .beginClass<kit_test::Point>("Point")
        .addStaticProperty("scale", [] { return scale; }, [](int value) { scale = value; })
        .endClass()
        .endModule();
    // The first assignment uses both directions: the getter gives 3, and the setter receives 3 + 4
    // = 7. The C++ variables are then checked directly, so a value kept only on the Lua side would
    // not pass.
    EXPECT_EQ(lua.run("settings.volume = settings.volume + 4 settings.Point.scale = 5"), "");
    EXPECT_EQ(volume, 7);
    EXPECT_EQ(scale, 5);
    EXPECT_EQ(lua.eval("settings.volume, settings.fixed, settings.Point.scale"), "7 8 5");
    EXPECT_EQ(lua.run("settings.fixed = 1"), "test:1: property 'module<settings>.fixed' is read-only");
    // The setter runs below the kit's assignment handler, which gives Lua's
    // check the place of the assignment.
    EXPECT_EQ(lua.run("settings.volume = 'loud'"), "test:1: bad argument #2 to '?' (number expected, got string)");
}

// Lua drops a key that is set to nil, so the next assignment counts as a new field and goes
// through the module's handler again. The declaration must therefore outlast the value. rawget
// confirms that the value is stored in the module table itself.
TEST(ClassBuilding, AnAssignableModuleFieldCanBeSetAgainAfterNil) {
    kit_test::KitState lua;
    LuaIntf::LuaBinding(lua.L()).beginModule("store").addAssignableField("memory").endModule();
    EXPECT_EQ(lua.run("store.memory = { n = 1 } store.memory = nil store.memory = { n = 2 }"), "");
    EXPECT_EQ(lua.eval("store.memory.n, rawget(store, 'memory') ~= nil"), "2 true");
    EXPECT_EQ(lua.run("store.memory = nil"), "");
    EXPECT_EQ(lua.eval("store.memory"), "nil");
    // Other new fields stay refused.
    EXPECT_EQ(lua.run("store.other = 1"), "test:1: property 'module<store>.other' is not found or not writable");
}

}  // namespace
