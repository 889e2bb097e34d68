// LuaRef keeps values alive in the registry; calls through it run
// protected and report failures as LuaException.
#include <gtest/gtest.h>

#include "lua/kit/lua_kit.h"
#include "tests/lua/kit/kit_test_support.h"

namespace {

using LuaIntf::LuaRef;

// Every test gets a fresh state. The order of the members matters: L is initialised from lua, so
// lua has to be declared first.
class LuaRefTest : public testing::Test {
protected:
    kit_test::KitState lua;
    lua_State* L = lua.L();
};

TEST_F(LuaRefTest, AbsentAndNilAreDifferent) {
    // With the stack emptied, the nil pushed next is at index 1 and index 2 lies beyond the top,
    // which is what makes the second reference absent and not nil.
    lua_settop(L, 0);
    lua_pushnil(L);
    const LuaRef nil = LuaRef::fromStack(L, 1);
    const LuaRef absent = LuaRef::fromStack(L, 2);
    EXPECT_TRUE(nil.isNil());
    EXPECT_FALSE(nil.isEmpty());
    EXPECT_EQ(nil.type(), LUA_TNIL);
    EXPECT_TRUE(absent.isEmpty());
    EXPECT_FALSE(absent.isNil());
    EXPECT_EQ(absent.type(), LUA_TNONE);
    EXPECT_TRUE(nil.isNilOrEmpty() && absent.isNilOrEmpty());
    lua_settop(L, 0);
}

TEST_F(LuaRefTest, CopiesAreReferencesOfTheirOwn) {
    LuaRef original = LuaRef::make(L, std::string("kept"));
    LuaRef copy = original;
    // Each copy has a registry slot of its own, so releasing the original frees one slot and
    // leaves the copy's value reachable.
    EXPECT_NE(copy.ref(), original.ref());
    original.release();
    EXPECT_TRUE(original.isEmpty());
    EXPECT_EQ(copy.toValue<std::string>(), "kept");
    LuaRef moved = std::move(copy);
    // Reading the moved-from reference is intended: a move must leave its source empty, or two
    // references would free the same slot.
    EXPECT_TRUE(copy.isEmpty());
    EXPECT_EQ(moved.toValue<std::string>(), "kept");
    EXPECT_EQ(LuaRef(LuaRef()).isEmpty(), true);
}

TEST_F(LuaRefTest, ConversionFailuresAreExceptionsNotPanics) {
    const LuaRef table = LuaRef::createTable(L);
    // No protected call surrounds this conversion, so a bare Lua error would reach the panic
    // function and abort the process.
    try {
        (void)table.toValue<int>();
        FAIL() << "no exception";
    } catch (const LuaIntf::LuaException& error) {
        EXPECT_NE(std::string(error.what()).find("number expected, got table"), std::string::npos) << error.what();
    }
    // A failed conversion also has to take off whatever it pushed.
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaRefTest, RawFieldsAndTableFieldsRoundTrip) {
    const LuaRef table = LuaRef::createTable(L);
    table.rawsetField("n", 5);
    table.rawsetRef("self", table);
    table["s"].setString("text");
    table["b"].setBool(true);
    table[1].setInt(10);
    // Storing an empty reference writes nil, so the field reads back below as nil, not as empty.
    table["gone"].setRef(LuaRef());
    EXPECT_EQ(table.rawget("n").toValue<int>(), 5);
    // The two references are separate objects, so equality has to look at the table they refer to
    // and not at their slot numbers.
    EXPECT_TRUE(table.rawget("self") == table);
    EXPECT_EQ(table["s"].get().toValue<std::string>(), "text");
    EXPECT_TRUE(table["b"].get().toValue<bool>());
    EXPECT_EQ(table.rawgetIndex(1).toValue<int>(), 10);
    EXPECT_TRUE(table.rawget("gone").isNil());
    // The raw access functions of the Lua API require a table and do not check for one, so a
    // number must be refused before they are reached.
    EXPECT_THROW(LuaRef::make(L, 1).rawget("x"), LuaIntf::LuaException);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaRefTest, CallPassesArgumentsAndReturnsTheFirstResult) {
    // The second result is there to be dropped: call gives the first, and the stack check at the
    // end shows that "more" was not left behind.
    ASSERT_EQ(lua.run("function join(a, b) return a .. '-' .. b, 'more' end"), "");
    const LuaRef join = LuaRef::globals(L).rawget("join");
    EXPECT_EQ(join.call<std::string>("x", 2), "x-2");
    EXPECT_EQ(join.call<LuaRef>(1, 1).toValue<std::string>(), "1-1");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaRefTest, FailedCallsThrowTheTracebackOrUnknownError) {
    // The three fail with a string, with nil and with a table that has no "__tostring"; only the
    // first carries a text to report.
    ASSERT_EQ(lua.run("function boom() error('boom') end function silent() error() end function odd() error({}) end"), "");
    const LuaRef globals = LuaRef::globals(L);
    try {
        globals.rawget("boom").call();
        FAIL() << "no exception";
    } catch (const LuaIntf::LuaException& error) {
        const std::string text = error.what();
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix and leaves the frames of the traceback open.
        EXPECT_EQ(text.rfind("test:1: boom\nstack traceback:", 0), 0u) << text;
    }
    for (const char* name : {"silent", "odd"}) {
        try {
            globals.rawget(name).call();
            FAIL() << "no exception";
        } catch (const LuaIntf::LuaException& error) {
            EXPECT_STREQ(error.what(), "unknown error");
        }
    }
    // An empty reference has no function and no state to call it in, so this must throw before any
    // Lua call.
    EXPECT_THROW(LuaRef().call(), LuaIntf::LuaException);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaRefTest, AReferenceMadeInACoroutineBelongsToTheMainThread) {
    lua_State* thread = lua_newthread(L);
    lua_pushinteger(thread, 42);
    const LuaRef ref = LuaRef::fromStack(thread, 1);
    // The main stack held the only reference to the coroutine, which may be collected from here
    // on. The reference must therefore work through the main state and not through the pointer it
    // was made with.
    lua_pop(L, 1);
    EXPECT_EQ(ref.state(), L);
    EXPECT_EQ(ref.toValue<int>(), 42);
}

TEST_F(LuaRefTest, ExceptionFromStateLeavesTheStackAndTypesAlone) {
    lua_pushinteger(L, 12);
    EXPECT_STREQ(LuaIntf::LuaException(L).what(), "12");
    // lua_tolstring turns a number on the stack into a string in place, so reading the message has
    // to work on a copy for the type to stay a number.
    EXPECT_EQ(lua_type(L, -1), LUA_TNUMBER);
    lua_pushboolean(L, 1);
    EXPECT_STREQ(LuaIntf::LuaException(L).what(), "unknown error");
    lua_settop(L, 0);
    // Here there is no value at the top at all, a case apart from a value without text.
    EXPECT_STREQ(LuaIntf::LuaException(L).what(), "unknown error");
}

class Countdown : public LuaIntf::CppFunctor {
public:
    explicit Countdown(int from) : _next(from) {}
    int run(lua_State* L) override {
        // Returning no value gives the generic for loop a nil, which ends it. The counter stays at
        // 0, so later calls return nothing as well.
        if (_next == 0)
            return 0;
        // The value is pushed before it is lowered: starting from 3, the calls give 3, 2 and 1.
        lua_pushinteger(L, _next--);
        return 1;
    }

private:
    int _next;
};

TEST_F(LuaRefTest, FunctorsKeepTheirStateBetweenCalls) {
    LuaIntf::CppFunctor::push(L, std::make_unique<Countdown>(3));
    lua_setglobal(L, "countdown");
    EXPECT_EQ(lua.eval("(function() local t = {} for v in countdown do t[#t + 1] = v end return table.concat(t, ',') end)()"),
              "3,2,1");
}

}  // namespace

// A reference that outlives the state it was taken in (kept by an object a
// finaliser made while the state closed, or by one the engine holds) reads
// as empty once the state has closed, its copies too, and letting go of it
// touches nothing; a state's own references work until it closes.
TEST(LuaRefLife, AReferenceIntoAClosedStateIsEmptyAndLetsGoWithoutTouchingIt) {
    struct Holder : LuaIntf::LuaContext {
        Holder() : LuaIntf::LuaContext(luaL_newstate(), true) {}
    };
    // These three are declared outside the inner block so that they outlive the holder, whose end
    // closes the state.
    LuaRef kept;
    LuaRef function;
    LuaRef madeWhileClosing;
    {
        Holder holder;
        lua_State* S = holder.state();
        luaL_openlibs(S);
        kept = LuaRef::make(S, std::string("value"));
        ASSERT_EQ(luaL_dostring(S, "return function() return 1 end"), LUA_OK);
        // luaL_dostring leaves the returned function on the stack; this moves it into a reference.
        function = LuaRef::popFromStack(S);
        EXPECT_EQ(kept.toValue<std::string>(), "value");
        EXPECT_EQ(function.call<int>(), 1);
        // A finaliser that runs as the state closes keeps a reference of its own.
        lua_pushlightuserdata(S, &madeWhileClosing);
        // Only a lambda without captures converts to a lua_CFunction, so the address of the outer
        // reference travels as the closure's first upvalue.
        lua_pushcclosure(
            S,
            [](lua_State* F) {
                auto* out = static_cast<LuaRef*>(lua_touserdata(F, lua_upvalueindex(1)));
                *out = LuaRef::createTable(F);
                return 0;
            },
            1);
        lua_setglobal(S, "keep");
        // The global keeps the table reachable, so its finaliser runs when the state closes and
        // not in an earlier collection.
        ASSERT_EQ(luaL_dostring(S, "finalised = setmetatable({}, {__gc = function() keep() end})"), LUA_OK);
    }
    // The finaliser ran and took its reference.
    EXPECT_NE(madeWhileClosing.ref(), LUA_NOREF);
    // The third reference still has a slot number, yet it must read as empty like the others:
    // emptiness follows from the state being gone, not from the number alone.
    for (const LuaRef* ref : {&kept, &function, &madeWhileClosing}) {
        EXPECT_TRUE(ref->isEmpty());
        EXPECT_EQ(ref->state(), nullptr);
        EXPECT_EQ(ref->type(), LUA_TNONE);
        const LuaRef copy = *ref;
        EXPECT_TRUE(copy.isEmpty());
    }
    EXPECT_THROW(function.call(), LuaIntf::LuaException);
    // Both releasing and assigning over a reference would normally free its slot; here they must
    // leave the closed state's registry alone.
    kept.release();
    function = LuaRef();
}
