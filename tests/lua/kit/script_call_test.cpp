// The protected calls from C++ into Lua: callScript hands a failure to its
// sink with the stack as it was, lent objects end with the call, and the raw
// calls under it leave the status and nothing of their own; setField pushes
// each type as a bound function's result.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lua/kit/lua_kit.h"
#include "lua/kit/raw_api.h"
#include "tests/lua/kit/kit_test_support.h"

namespace {

using LuaIntf::LuaRef;
using LuaIntf::StackValue;

// Shares one Lua state per test between `lua`, which loads scripts and evaluates expressions, and
// `L`, on which the C++ calls under test are made. A failure that reaches `keep` is recorded in
// `failures`.
class ScriptCallTest : public testing::Test {
protected:
    // A name that was never set gives a nil reference, which is how the "absent" case below gets
    // to call nil.
    LuaRef global(const char* name) { return LuaRef::globals(L).rawget(name); }

    kit_test::KitState lua;
    // Read from `lua`, so it must stay declared after it: members are initialised in declaration
    // order.
    lua_State* L = lua.L();
    std::vector<std::string> failures;
    std::function<void(const std::string&)> keep = [this](const std::string& text) { failures.push_back(text); };
};

// The slots are 1 = 5 and 2 = 40. StackValue{2} passes what stands in slot 2, so sum gets (40, 2,
// 0.5) and its results, 42.5 and "40", land in slots 3 and 4. Slot 1 still holding 5 shows that
// nothing below the call moved.
TEST_F(ScriptCallTest, ResultsTakeThePlaceOfTheFunctionAndItsArguments) {
    ASSERT_EQ(lua.run("function sum(a, b, c) return a + b + c, tostring(a) end"), "");
    lua_pushinteger(L, 5);  // the caller's own value, below the call
    lua_pushinteger(L, 40);
    EXPECT_TRUE(LuaIntf::callScript<2>(L, keep, global("sum"), StackValue{2}, 2, 0.5));
    ASSERT_EQ(lua_gettop(L), 4);
    EXPECT_EQ(lua_tonumber(L, 3), 42.5);
    EXPECT_STREQ(lua_tostring(L, 4), "40");
    EXPECT_EQ(lua_tointeger(L, 1), 5);
    EXPECT_TRUE(failures.empty());
    lua_settop(L, 0);
}

TEST_F(ScriptCallTest, AFailureReachesTheSinkAsTextWithTracebackAndLeavesTheStack) {
    ASSERT_EQ(lua.run("function boom() error('boom') end function odd() error({}) end "
                      "function number() error(42, 0) end"),
              "");
    // A table has no text, so error({}) becomes "unknown error" without a traceback, while the
    // number 42 converts to text and gets one. "absent" fails at the call itself, before any
    // function body runs.
    const struct {
        const char* function;
        const char* start;  // the text starts so
        bool traced;
    } cases[] = {
        {"boom", "test:1: boom\nstack traceback:", true},
        {"odd", "unknown error", false},
        {"number", "42\nstack traceback:", true},
        {"absent", "attempt to call a nil value", true},
    };
    for (const auto& c : cases) {
        failures.clear();
        // A marker under the call: finding only this 7 afterwards shows that neither the error,
        // the arguments nor a handler stayed behind.
        lua_pushinteger(L, 7);
        EXPECT_FALSE(LuaIntf::callScript<1>(L, keep, global(c.function), "argument")) << c.function;
        ASSERT_EQ(failures.size(), 1u) << c.function;
        // rfind from position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(failures[0].rfind(c.start, 0), 0u) << failures[0];
        EXPECT_EQ(failures[0].find("stack traceback:") != std::string::npos, c.traced) << failures[0];
        EXPECT_EQ(lua_gettop(L), 1) << c.function;
        EXPECT_EQ(lua_tointeger(L, 1), 7);
        lua_settop(L, 0);
    }
}

// Without a template argument the call keeps no results, and the stack must also be empty after
// the exception has passed through.
TEST_F(ScriptCallTest, TheThrowingSinkGivesTheTextAsLuaException) {
    ASSERT_EQ(lua.run("function boom(x) error('no ' .. x) end"), "");
    try {
        LuaIntf::callScript(L, LuaIntf::throwScriptError, global("boom"), "luck");
        FAIL() << "no exception";
    } catch (const LuaIntf::LuaException& error) {
        EXPECT_EQ(std::string(error.what()).rfind("test:1: no luck\nstack traceback:", 0), 0u) << error.what();
    }
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptCallTest, ATracebackThatFailsLeavesTheErrorAsItWas) {
    // With the traceback function itself raising, the sink must get the first error's bare
    // message, not "no traceback" and not an error about the handler.
    ASSERT_EQ(lua.run("debug.traceback = function() error('no traceback') end function boom() error('boom') end"), "");
    EXPECT_FALSE(LuaIntf::callScript(L, keep, global("boom")));
    EXPECT_EQ(failures, std::vector<std::string>{"test:1: boom"});
}

// A lent object is released after the call, returned or failed, and the
// results still stand where the call was.
TEST_F(ScriptCallTest, ALentObjectEndsWithTheCall) {
    ASSERT_EQ(lua.run("function keep(note, fail) kept = note if fail then error('failed') end return note.text end"),
              "");
    kit_test::Note note;
    // The script stores its argument in the global `kept`, so the Lua side still holds the object
    // after the call. On success the marker and one result make a top of 2; on failure only the
    // marker is left, a top of 1.
    for (const bool fail : {false, true}) {
        failures.clear();
        lua_pushinteger(L, 1);
        const bool done = LuaIntf::callScript<1>(L, keep, global("keep"), LuaIntf::Lent<kit_test::Note>{&note}, fail);
        EXPECT_EQ(done, !fail);
        EXPECT_EQ(failures.size(), fail ? 1u : 0u);
        ASSERT_EQ(lua_gettop(L), fail ? 1 : 2);
        if (!fail)
            EXPECT_STREQ(lua_tostring(L, 2), "lent");
        // Reading the field must raise, as the lent object ended with the call. The assignment is
        // there because a bare `kept.text` is not a Lua statement.
        const std::string use = lua.run("local text = kept.text");
        EXPECT_NE(use.find("object was released"), std::string::npos) << use;
        lua_settop(L, 0);
    }
    // Only the script's access ended; the C++ object is still whole.
    EXPECT_EQ(note.text, "lent");
}

TEST_F(ScriptCallTest, NullLentIsNil) {
    ASSERT_EQ(lua.run("function kind(x) return type(x) end"), "");
    EXPECT_TRUE(LuaIntf::callScript<1>(L, keep, global("kind"), LuaIntf::Lent<kit_test::Note>{nullptr}));
    // This is the string that type() returned; a nil in this slot would make lua_tostring give a
    // null pointer instead.
    EXPECT_STREQ(lua_tostring(L, -1), "nil");
    lua_settop(L, 0);
}

// The raw call takes its message handler away again on either outcome.
TEST_F(ScriptCallTest, TheRawCallLeavesOnlyResultsOrTheHandledError) {
    // A message handler finds the error value in slot 1, and what it returns takes that value's
    // place.
    const lua_CFunction mark = [](lua_State* S) -> int {
        lua_pushstring(S, (std::string("handled: ") + lua_tostring(S, 1)).c_str());
        return 1;
    };
    ASSERT_EQ(lua.run("function twice(x) return x, x end function boom() error('boom', 0) end"), "");
    lua_getglobal(L, "twice");
    lua_pushinteger(L, 3);
    // LUA_MULTRET keeps however many results come, here two. A handler left on the stack would
    // make the top 3.
    EXPECT_EQ(LuaIntf::protectedCall(L, 1, LUA_MULTRET, mark), LUA_OK);
    EXPECT_EQ(lua_gettop(L), 2);
    lua_settop(L, 0);
    lua_getglobal(L, "boom");
    // boom raises at level 0, which adds no "test:1:" position, so the handled text is exactly
    // "handled: boom".
    EXPECT_EQ(LuaIntf::protectedCall(L, 0, 0, mark), LUA_ERRRUN);
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_STREQ(lua_tostring(L, 1), "handled: boom");
    lua_settop(L, 0);
}

TEST_F(ScriptCallTest, ANativeCallGetsItsDataAndComesBackWithAStatus) {
    // Passed by address as the body's only argument, so the count lasts across both calls: the
    // first makes it 1 and returns it, the second makes it 2 and raises.
    int seen = 0;
    const lua_CFunction body = [](lua_State* S) -> int {
        int* count = static_cast<int*>(lua_touserdata(S, 1));
        if (++*count > 1)
            return luaL_error(S, "second run");
        lua_pushinteger(S, *count);
        return 1;
    };
    EXPECT_EQ(LuaIntf::callNative(L, body, &seen, 1), LUA_OK);
    EXPECT_EQ(lua_tointeger(L, -1), 1);
    EXPECT_EQ(LuaIntf::callNative(L, body, &seen, 1), LUA_ERRRUN);
    EXPECT_STREQ(lua_tostring(L, -1), "second run");
    // The first call's result and the second call's message both remain, one above the other.
    EXPECT_EQ(lua_gettop(L), 2);
    lua_settop(L, 0);
}

// Each setField writes to the table on top of the stack and must leave it there for the next one,
// until lua_setglobal pops it.
TEST_F(ScriptCallTest, SetFieldPushesEachTypeAsABoundResult) {
    lua_newtable(L);
    LuaIntf::setField(L, "count", uint16_t{3});
    LuaIntf::setField(L, "scale", 0.5f);
    LuaIntf::setField(L, "on", true);
    // The explicit length keeps the zero byte. A push that stopped at the zero would give a length
    // of 1 instead of 3.
    LuaIntf::setField(L, "name", std::string("a\0b", 3));
    LuaIntf::setField(L, "label", "text");
    // A null C string becomes nil, so the table has no such field.
    LuaIntf::setField(L, "none", static_cast<const char*>(nullptr));
    lua_setglobal(L, "t");
    EXPECT_EQ(lua.eval("math.type(t.count), t.count"), "integer 3");
    EXPECT_EQ(lua.eval("math.type(t.scale), t.scale"), "float 0.5");
    EXPECT_EQ(lua.eval("t.on, #t.name, t.name:byte(2), t.label, t.none"), "true 3 0 text nil");
    EXPECT_EQ(lua_gettop(L), 0);
}

}  // namespace
