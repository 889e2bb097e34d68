// The script world context: chunk and file runs with their log lines,
// exception texts and stack heights, the error and panic handlers, and the
// binding objects' life in a world.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/sealed_chunks.h"
#include "base/script_stop.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/lua_context.h"
#include "lua/world/script_error_handlers.h"
#include "tests/support/test_world_bindings.h"

namespace {

using luaUnit::ChunkMode;
using luaUnit::LuaContext;

// A loader over an in-memory set of scripts.
LuaContext::ModuleLoader loaderOf(std::map<std::string, std::string> scripts) {
    // The lambda holds its own copy of the map, so the loader stays valid after the argument is
    // gone and can be stored in a context.
    return [scripts](const std::string& path, const std::string&, std::string* text) {
        const auto found = scripts.find(path);
        if (found == scripts.end())
            return false;
        // A caller may pass a null text to ask only whether the script exists.
        if (text)
            *text = found->second;
        return true;
    };
}

class LuaContextTest : public testing::Test {
protected:
    // Declared before L, because members are initialized in declaration order and L is read from
    // this context.
    LuaContext context{true};
    lua_State* L = context.state();

    // Runs the action and returns what it wrote to standard output.
    static std::string output(const std::function<void()>& action) {
        // Standard output can have only one capture at a time, so calls of this helper must not
        // nest. An exception from the action ends the capture before it goes on; otherwise the
        // next capture would abort the test program.
        testing::internal::CaptureStdout();
        try {
            action();
        } catch (...) {
            testing::internal::GetCapturedStdout();
            throw;
        }
        return testing::internal::GetCapturedStdout();
    }
};

// A chunk that returns nothing still leaves one value, nil, so a caller can count on one new slot
// per successful run. The second run puts its result above that nil: x is 1, so the top is 2 at
// height 2, and the second returned value is cut off.
TEST_F(LuaContextTest, RunStringLeavesTheFirstResult) {
    context.runString("x = 1");
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_TRUE(lua_isnil(L, -1));
    context.runString("return x + 1, 'dropped'");
    ASSERT_EQ(lua_gettop(L), 2);
    EXPECT_EQ(lua_tointeger(L, -1), 2);
}

// The exception carries Lua's bare message, while the log line puts a prefix before it. The catch
// sits inside the captured action, so the message is known before the log is compared with it.
TEST_F(LuaContextTest, RunStringCompileErrorLogsAndThrowsLuasMessage) {
    std::string message;
    const std::string log = output([&] {
        try {
            context.runString("x = ");
        } catch (const LuaIntf::LuaException& error) {
            message = error.what();
        }
    });
    EXPECT_EQ(message, "[string \"\"]:1: unexpected symbol near <eof>");
    EXPECT_EQ(log, "load error 1: " + message + "\n");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaContextTest, RunStringRunTimeErrorThrowsAndRestoresTheStack) {
    // A marker that belongs to the caller. Height 1 at the end shows that the failed run removed
    // what it had pushed and left the caller's value in place.
    lua_pushinteger(L, 1);
    try {
        context.runString("error('late')");
        FAIL() << "no exception";
    } catch (const LuaIntf::LuaException& error) {
        EXPECT_STREQ(error.what(), "[string \"\"]:1: late");
    }
    EXPECT_EQ(lua_gettop(L), 1);
}

// A binary chunk runs only when asked for, and only as a dump this run
// sealed: Lua's own dump (this context's plain string.dump) is refused too.
TEST_F(LuaContextTest, PrecompiledChunksOnlyWhenAskedForAndSealed) {
    context.runString("return string.dump(function() return 5 end)");
    size_t length = 0;
    const char* bytes = lua_tolstring(L, -1, &length);
    // Copied with its explicit length because a dump can hold zero bytes, and copied before the
    // stack is emptied because Lua owns the bytes only while the string is reachable.
    const std::string plain(bytes, length);
    const std::string sealed = base::sealDump(plain);
    lua_settop(L, 0);
    // In the default mode even the sealed dump is refused, so the seal does not replace the
    // request for binary chunks.
    for (const std::string& chunk : {plain, sealed}) {
        EXPECT_THROW(output([&] { context.runString(chunk); }), LuaIntf::LuaException);
        EXPECT_EQ(lua_gettop(L), 0);
    }
    // The opposite half: the mode allows binary, but the dump has no seal. Only the sealed dump
    // together with this mode gets through, and it then returns the 5 of the dumped function.
    EXPECT_THROW(output([&] { context.runString(plain, ChunkMode::TextOrBinary); }), LuaIntf::LuaException);
    EXPECT_EQ(lua_gettop(L), 0);
    context.runString(sealed, ChunkMode::TextOrBinary);
    EXPECT_EQ(lua_tointeger(L, -1), 5);
}

// The empty loader answers false for each path. The failure is raised as a std::runtime_error with
// the path in its text, and the same text is logged after a prefix.
TEST_F(LuaContextTest, RunFileOfAnUnknownScript) {
    context.moduleLoader = loaderOf({});
    std::string message;
    const std::string log = output([&] {
        try {
            context.runFile("/nope.lua", false);
        } catch (const std::runtime_error& error) {
            message = error.what();
        }
    });
    EXPECT_EQ(message, "load error file: '/nope.lua'");
    EXPECT_EQ(log, "error: load error file: '/nope.lua'\n");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaContextTest, RunFileWithoutALoaderIsABadFunctionCall) {
    // No loader has been set, and calling an empty std::function throws this exception.
    EXPECT_THROW(context.runFile("/a.lua", false), std::bad_function_call);
}

// The parser stops at the second equals sign. The path takes the place that is empty in the
// messages of runString, and the log line has one more prefix than the one runString writes for a
// compile error.
TEST_F(LuaContextTest, RunFileCompileErrorNamesTheChunkByItsPath) {
    context.moduleLoader = loaderOf({{"/bad.lua", "x = = 1"}});
    std::string message;
    const std::string log = output([&] {
        try {
            context.runFile("/bad.lua", false);
        } catch (const LuaIntf::LuaException& error) {
            message = error.what();
        }
    });
    EXPECT_EQ(message, "[string \"/bad.lua\"]:1: unexpected symbol near '='");
    EXPECT_EQ(log, "error: load error 1: " + message + "\n");
    EXPECT_EQ(lua_gettop(L), 0);
}

// For a run-time error the two texts part ways: the script's message goes only to the log, and the
// exception carries the traceback. Code that catches the exception can't read 'boom' from it.
TEST_F(LuaContextTest, RunFileRunTimeErrorPrintsTheMessageAndThrowsTheTraceback) {
    context.moduleLoader = loaderOf({{"/system/init.lua", "local x = 1\nerror('boom')"}});
    std::string message;
    const std::string log = output([&] {
        try {
            context.runFile("/system/init.lua", false);
        } catch (const LuaIntf::LuaException& error) {
            message = error.what();
        }
    });
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(message.rfind("stack traceback:", 0), 0u) << message;
    EXPECT_NE(message.find("[string \"/system/init.lua\"]:2: in main chunk"), std::string::npos) << message;
    // The order is fixed: the script's message, then the same traceback that the exception
    // carries, then the line that names the file.
    EXPECT_EQ(log, "Error:[string \"/system/init.lua\"]:2: boom\n"
                   "C++ stack traceback: " + message + "\n"
                   "error: lua call error: '/system/init.lua'\n");
    EXPECT_EQ(lua_gettop(L), 0);
}

// The operator's stop, pending while the file runs, is no error of the
// script's: runFile logs nothing and throws ScriptStopped, also when the
// script caught the stop's error and raised one of its own; a script's own
// error with no stop asked stays its error. (A stop asked before the file
// runs is seen at its first instruction: no error of the script's comes
// before it.)
TEST_F(LuaContextTest, RunFileEndedByTheStopLogsNothingAndThrowsScriptStopped) {
    struct Case {
        const char* label;
        const char* script;
        bool stopped;
    };
    const std::vector<Case> cases = {
        {"a loop", "while true do end", true},
        {"a loop that raises its own error for the stop's",
         "local ok, e = pcall(function() while true do end end)\nerror('mine: ' .. tostring(e))", true},
        {"an error with no stop asked", "error('boom')", false},
    };
    for (const Case& c : cases) {
        // A world of its own: one that the stop has ended takes every later
        // failure for the stop's.
        LuaContext world{true};
        base::script_stop::watch(world.state());
        world.moduleLoader = loaderOf({{"/t.lua", c.script}});
        // The request has to come before the run, since runFile doesn't return while the script
        // loops and nothing else here would ask for the stop.
        if (c.stopped)
            base::script_stop::request();
        std::string stoppedScript;
        const std::string log = output([&] {
            try {
                world.runFile("/t.lua", false);
            } catch (const luaUnit::ScriptStopped& stopped) {
                // Stays empty unless ScriptStopped was thrown, so the check below also proves that
                // the plain error did not take this path.
                stoppedScript = stopped.script();
            } catch (const LuaIntf::LuaException&) {
            }
        });
        // Withdrawn after each case, so that no request is left over for the next one; the last
        // case needs its error to be seen with no stop asked.
        base::script_stop::clear();
        EXPECT_EQ(stoppedScript, c.stopped ? "/t.lua" : "") << c.label;
        if (c.stopped)
            EXPECT_EQ(log, "") << c.label;
        else
            EXPECT_NE(log.find("error: lua call error: '/t.lua'"), std::string::npos) << c.label << "\n" << log;
        EXPECT_EQ(lua_gettop(world.state()), 0) << c.label;
    }
}

// A table without a __tostring metamethod has no text for the handler to print. Only the start of
// the log is compared, because the traceback follows it.
TEST_F(LuaContextTest, AnErrorValueWithoutTextPrintsNull) {
    context.moduleLoader = loaderOf({{"/t.lua", "error({})"}});
    const std::string log = output([&] { EXPECT_THROW(context.runFile("/t.lua", false), LuaIntf::LuaException); });
    EXPECT_EQ(log.rfind("Error:(null)\n", 0), 0u) << log;
}

// With the flag off, runFile returns normally after the error instead of throwing. Although the
// result was asked for, nothing is pushed: the height stays at the one marker, so a caller can't
// assume a result is there.
TEST_F(LuaContextTest, WithReportErrorsClearAFailedRunIsSilent) {
    context.moduleLoader = loaderOf({{"/t.lua", "error('stop')"}});
    context.reportErrors = false;
    lua_pushinteger(L, 3);
    const std::string log = output([&] { context.runFile("/t.lua", true); });
    EXPECT_EQ(log, "");
    EXPECT_EQ(lua_gettop(L), 1);
}

TEST_F(LuaContextTest, RunFileKeepsTheResultOnlyWhenAsked) {
    // The global n counts the runs. The first two calls raise it to 1 and 2 and drop the result;
    // the third returns 3, which shows that the file is executed afresh on each call.
    context.moduleLoader = loaderOf({{"/r.lua", "n = (n or 0) + 1 return n"}});
    context.runFile("/r.lua", false);
    context.runFile("/r.lua", false);
    EXPECT_EQ(lua_gettop(L), 0);
    context.runFile("/r.lua", true);
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_EQ(lua_tointeger(L, -1), 3);
}

// The percent signs would be altered if the text were ever used as a format string on its way from
// the C++ exception to the Lua error value. pcall hands the text back as e, and runFile keeps it.
TEST_F(LuaContextTest, BoundExceptionTextsReachScriptsUnchanged) {
    LuaIntf::LuaBinding(L).beginModule("oxy").addFunction("fail", [](const std::string& text) -> int {
        throw std::invalid_argument(text);
    });
    context.moduleLoader = loaderOf({{"/p.lua", "local ok, e = pcall(oxy.fail, '50% %s %d') return e"}});
    context.runFile("/p.lua", true);
    EXPECT_STREQ(lua_tostring(L, -1), "50% %s %d");
}

TEST(LuaContextPanic, AnErrorOutsideAnyProtectedCallBecomesAnException) {
    auto context = luaUnit::testing::createWorld(true, 0);
    lua_State* L = context->state();
    testing::internal::CaptureStdout();
    try {
        lua_pushliteral(L, "unprotected");
        // With no protected call on the stack, Lua calls the panic function and aborts the process
        // if it returns. The handler must therefore leave by an exception, which here carries the
        // error value's text.
        lua_error(L);
        FAIL() << "no exception";
    } catch (const LuaIntf::LuaException& error) {
        EXPECT_STREQ(error.what(), "unprotected");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout().rfind("stack traceback:\n", 0), 0u);
}

TEST(LuaContextPanic, ThePlainContextHasNoCoreApiAndNoPanicHandler) {
    LuaContext context(false);
    // lua_atpanic returns the handler it replaces, so setting null is also the way to read the old
    // one.
    EXPECT_NE(lua_atpanic(context.state(), nullptr), &luaUnit::panicHandler);
    EXPECT_TRUE(context.classes().empty());
    // Even the standard string library is absent, so a script in such a context finds no global of
    // that name.
    lua_getglobal(context.state(), "string");
    EXPECT_TRUE(lua_isnil(context.state(), -1));
}

// Binding objects of a world: a local registry keeps the process-wide one out.
struct Journal {
    std::vector<std::string> lines;
};

class RecordingClass : public luaUnit::BaseLuaClass {
public:
    RecordingClass(Journal& journal, std::string name, bool failInit = false)
        : _journal(journal), _name(std::move(name)), _failInit(failInit) {}
    void init() override {
        // The suffix appears if init runs before state and context are both set. The expected
        // lines below have no suffix, so they check that order as well.
        _journal.lines.push_back("init " + _name + (state && context ? "" : " unset"));
        // Thrown after the line is written, so the journal shows an init that was started and
        // failed.
        if (_failInit)
            throw std::runtime_error("init failed: " + _name);
    }
    void teardown() override { _journal.lines.push_back("teardown " + _name); }

private:
    // A reference, so the journal must outlive each context that holds such an object. The tests
    // declare it first, because teardown writes to it while the context is being destroyed.
    Journal& _journal;
    std::string _name;
    bool _failInit;
};

// The factory runs later, when a context is initialized, so it copies the name and the flag and
// refers only to the journal.
void addRecording(luaUnit::LuaClassRegistry& registry, Journal& journal, const std::string& name,
                  const std::string& parent, int mask, bool failInit = false) {
    registry.add({[&journal, name, failInit] { return std::make_shared<RecordingClass>(journal, name, failInit); }, name,
                  parent, mask});
}

// Actor is registered before its parent but must be created after it. A class is made when its
// mask shares a bit with the world's: 10 is 8 + 2, so Timer is made for both 2 and 8, while 2 & 8
// is 0 and keeps Actor out of the second world.
TEST(LuaContextClasses, CreatedParentsFirstByMaskAndTornDownLastFirst) {
    Journal journal;
    luaUnit::LuaClassRegistry registry;
    addRecording(registry, journal, "Actor", "TweensHolder", 2);
    addRecording(registry, journal, "TweensHolder", "", 2);
    addRecording(registry, journal, "Timer", "", 10);
    {
        LuaContext context(true);
        context.init(2, registry);
        EXPECT_EQ(journal.lines, (std::vector<std::string>{"init Timer", "init TweensHolder", "init Actor"}));
        ASSERT_NE(context.findClass("Actor"), nullptr);
        EXPECT_EQ(context.findClass("Actor")->mask, 2u);
        EXPECT_EQ(context.findClass("Actor")->context, &context);
        EXPECT_EQ(context.findClass("actor"), nullptr);
        // Emptied while the context is still alive, so that the lines checked after the block come
        // from its destructor alone.
        journal.lines.clear();
    }
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"teardown Actor", "teardown TweensHolder", "teardown Timer"}));

    journal.lines.clear();
    LuaContext thread(true);
    thread.init(8, registry);
    EXPECT_EQ(thread.findClass("Actor"), nullptr);
    EXPECT_NE(thread.findClass("Timer"), nullptr);
    // Tears the classes down at once; the journal is checked before the context itself is
    // destroyed.
    thread.clearClasses();
    EXPECT_TRUE(thread.classes().empty());
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"init Timer", "teardown Timer"}));
}

TEST(LuaContextClasses, AFailingInitEndsInitAndKeepsTheClassesMadeSoFar) {
    Journal journal;
    luaUnit::LuaClassRegistry registry;
    addRecording(registry, journal, "A", "", 2);
    addRecording(registry, journal, "B", "", 2, true);
    addRecording(registry, journal, "C", "", 2);
    {
        LuaContext context(true);
        EXPECT_THROW(context.init(2, registry), std::runtime_error);
        // Only A counts. B threw during its init and isn't kept, so it gets no teardown, and C is
        // never reached.
        EXPECT_EQ(context.classes().size(), 1u);
    }
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"init A", "init B", "teardown A"}));
}

TEST(LuaContextClasses, CurrentStateIsTheCurrentCoroutineWhenSet) {
    Journal journal;
    luaUnit::LuaClassRegistry registry;
    addRecording(registry, journal, "A", "", 2);
    LuaContext context(true);
    context.init(2, registry);
    luaUnit::BaseLuaClass* binding = context.findClass("A");
    // With no coroutine chosen, the binding falls back to the world's main state.
    EXPECT_EQ(binding->currentState(), context.state());
    lua_State* thread = lua_newthread(context.state());
    // A coroutine not yet started: its function waits on its stack.
    lua_pushcfunction(thread, [](lua_State*) { return 0; });
    // The function was pushed on the coroutine's own stack, so the coroutine itself is still on
    // top of the main stack, at index -1.
    context.chooseCoroutine(context.state(), -1);
    EXPECT_EQ(binding->currentState(), thread);
}

}  // namespace
