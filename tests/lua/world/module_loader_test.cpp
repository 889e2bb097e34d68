// The host's require as the module loader sees it: what it asks the world's
// moduleLoader, the log lines of failed loads, and what init leaves in the
// package library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lua/world/lua_context.h"
#include "tests/lua/world/world_test_support.h"
#include "tests/support/test_world_bindings.h"

namespace {

using luaUnit::LuaContext;
using worldtest::LoaderCall;
using worldtest::LogCapture;
using worldtest::RecordingLoader;

// Scripts run in a fresh world whose moduleLoader serves texts held in memory, and the tests
// compare the script's result, the captured log and the recorded loader calls in their exact
// order. A loader call without a text buffer only asks whether a script exists, which is how a
// name is resolved; a call with one reads the script. The helpers take their result from the top
// of the Lua stack and then empty it, so one step leaves nothing behind for the next. The init
// tests build a context of their own.
class ModuleLoaderTest : public testing::Test {
protected:
    // Must stay above L: members are initialised in this order, and L is taken from the finished
    // world.
    std::shared_ptr<LuaContext> world = luaUnit::testing::createWorld(true, luaUnit::kMainWorldMask);
    lua_State* L = world->state();

    // Runs the script (with its result kept) and returns the result as text.
    std::string runScript(const std::string& path) {
        world->runFile(path, true);
        // luaL_tolstring pushes a text form of any value, so a script that returns true gives
        // "true". The text is copied before the stack is emptied, because Lua may free it
        // afterwards.
        std::string result = luaL_tolstring(L, -1, nullptr);
        lua_settop(L, 0);
        return result;
    }
    // Runs a chunk whose result is pcall's error message.
    std::string errorOf(const std::string& chunk) {
        // The chunk becomes the body of a function for pcall. If it runs through without returning
        // anything, e is nil, which is no string, and the helper answers "(no error)".
        world->runString("local ok, e = pcall(function() " + chunk + " end) return e");
        std::string result = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(no error)";
        lua_settop(L, 0);
        return result;
    }
};

// One file is required under two names, 'x' beside the caller and '/a/x' from the root. Each run
// of the script makes a new table, so the comparison is true only if both names share one stored
// module.
TEST_F(ModuleLoaderTest, AsksForTheResolvedScriptAndReadsItOnceUnderItsPath) {
    RecordingLoader scripts({{"/a/b.lua", "return require('x') == require('/a/x')"},
                             {"/a/x.lua", "return {}"}});
    world->moduleLoader = scripts.loader();

    EXPECT_EQ(runScript("/a/b.lua"), "true");
    // The second require adds no entry, because the module is already stored under '/a/x', the
    // resolved name without its ".lua".
    const std::vector<LoaderCall> expected = {
        {"/a/b.lua", "/a/b.lua", true},  // runFile
        {"/a/x.lua", "x", false},        // require: does the resolved script exist?
        {"/a/x.lua", "/a/x", true},      // the searcher, under the resolved name
    };
    EXPECT_EQ(scripts.calls, expected);
}

// A script that catches the error (asking for an optional module) has
// decided it is no error: nothing is logged.
TEST_F(ModuleLoaderTest, AMissingScriptIsSearchedUnderItsOwnNameAndACaughtErrorLogsNothing) {
    RecordingLoader scripts({{"/a/b.lua", "local ok, e = pcall(require, 'x') return e"}});
    world->moduleLoader = scripts.loader();

    LogCapture log;
    EXPECT_EQ(runScript("/a/b.lua"),
              "module 'x' not found:\n\tno field package.preload['x']\n\tno file '/a/x.lua'\n\tno file "
              "'/a/x/init.lua'\n\tno file '/x.lua'\n\tno file '/x/init.lua'");
    EXPECT_EQ(log.text(), "");
    // The four places are asked about twice: without a text buffer while require resolves the
    // name, then with one when the searcher gets the unresolved 'x'.
    const std::vector<LoaderCall> expected = {
        {"/a/b.lua", "/a/b.lua", true},
        {"/a/x.lua", "x", false},
        {"/a/x/init.lua", "x", false},
        {"/x.lua", "x", false},
        {"/x/init.lua", "x", false},
        // Resolved again against the same caller.
        {"/a/x.lua", "x", true},
        {"/a/x/init.lua", "x", true},
        {"/x.lua", "x", true},
        {"/x/init.lua", "x", true},
    };
    EXPECT_EQ(scripts.calls, expected);
}

TEST_F(ModuleLoaderTest, ANameFoundAtALaterPlaceLogsNothingAndIsNotLookedForAgainBeforeIt) {
    RecordingLoader scripts({{"/sub/u.lua",
                              "local a = require('pl.List')\n"
                              "local b = require('pl.List')\n"
                              "local c = require('top')\n"
                              "return tostring(a == b and a == require('/pl/List')) .. ' ' .. c"},
                             {"/pl/List.lua", "return {}"},
                             {"/top/init.lua", "return 'top'"}});
    world->moduleLoader = scripts.loader();
    LogCapture log;
    EXPECT_EQ(runScript("/sub/u.lua"), "true top");
    EXPECT_EQ(log.text(), "");
    // In each folder a dotted name is tried with its dot kept, with the dot as a slash, and as a
    // folder with init.lua; the caller's /sub comes before the root. 'pl.List' is found at the
    // fifth place, so /pl/List/init.lua is not asked about. 'top' has no dot and needs two places
    // per folder.
    const std::vector<LoaderCall> expected = {
        {"/sub/u.lua", "/sub/u.lua", true},
        {"/sub/pl.List.lua", "pl.List", false},
        {"/sub/pl/List.lua", "pl.List", false},
        {"/sub/pl/List/init.lua", "pl.List", false},
        {"/pl.List.lua", "pl.List", false},
        {"/pl/List.lua", "pl.List", false},
        {"/pl/List.lua", "/pl/List", true},
        // The second require('pl.List') and require('/pl/List') read nothing.
        {"/sub/top.lua", "top", false},
        {"/sub/top/init.lua", "top", false},
        {"/top.lua", "top", false},
        {"/top/init.lua", "top", false},
        {"/top/init.lua", "/top/init", true},
    };
    EXPECT_EQ(scripts.calls, expected);
}

TEST_F(ModuleLoaderTest, AChunkMadeFromATextAsksFromTheTopAndItsTextStaysOutOfTheLog) {
    // load without a name argument names the chunk after its own text, and this text has a slash
    // in its first line. Taken for a script path, it would give a folder that does not exist.
    RecordingLoader scripts(
        {{"/sub/b.lua", "return load('-- and/or\\nreturn require(\"m\"), pcall(require, \"no/where\")')()"},
         {"/m.lua", "return 'the top m'"}});
    world->moduleLoader = scripts.loader();
    LogCapture log;
    world->runFile("/sub/b.lua", true);
    // The chunk returns three values: the module, then false and the message from pcall. The
    // module is still on top, as runFile keeps the first value only.
    EXPECT_STREQ(lua_tostring(L, -1), "the top m");
    lua_settop(L, 0);
    EXPECT_EQ(log.text(), "");
}

// Not caught, the error is the world's like any other: logged once, with
// every place looked in.
TEST_F(ModuleLoaderTest, AMissingModuleNotCaughtIsLoggedOnceWithThePlacesLookedIn) {
    RecordingLoader scripts({{"/a/b.lua", "require('x')"}});
    world->moduleLoader = scripts.loader();
    LogCapture log;
    EXPECT_THROW(world->runFile("/a/b.lua", false), LuaIntf::LuaException);
    const std::string text = log.text();
    const std::string places = "Error:module 'x' not found:\n\tno field package.preload['x']"
                               "\n\tno file '/a/x.lua'\n\tno file '/a/x/init.lua'\n\tno file '/x.lua'\n\tno file "
                               "'/x/init.lua'\n";
    // find and rfind agree when the text occurs once, but also when it is absent and both give
    // npos; the next check rules that out.
    EXPECT_EQ(text.find(places), text.rfind(places)) << text;
    EXPECT_NE(text.find(places), std::string::npos) << text;
    EXPECT_EQ(text.find("load error"), std::string::npos) << text;
    EXPECT_NE(text.find("error: lua call error: '/a/b.lua'"), std::string::npos) << text;
}

TEST_F(ModuleLoaderTest, ACompileErrorIsLoggedWithLuasMessage) {
    RecordingLoader scripts({{"/bad.lua", "x = = 1"}});
    world->moduleLoader = scripts.loader();

    LogCapture log;
    const std::string message = errorOf("require('/bad')");
    // Unlike a missing script, one that does not compile is logged even though pcall catches the
    // error. The chunk name is the bare path without a leading '@', so Lua prints it as [string
    // "/bad.lua"].
    EXPECT_EQ(log.text(), "error: load error: [string \"/bad.lua\"]:1: unexpected symbol near '='\n");
    EXPECT_EQ(message,
              "error loading module '/bad' from file '/bad.lua':\n\t[string \"/bad.lua\"]:1: unexpected symbol near '='");
}

TEST_F(ModuleLoaderTest, WithoutALoaderNoScriptExistsButStoredModulesAreFound) {
    ASSERT_FALSE(world->moduleLoader);
    EXPECT_EQ(errorOf("require('x')"), "module 'x' not found:\n\tno field package.preload['x']");
    // The library's error carries the position of the chunk that called it.
    EXPECT_EQ(errorOf("require_lua('x')"), "[string \"\"]:1: module 'x' not found:\n\tno field package.preload['x']");
    // A module put into package.loaded by hand is returned without any script being asked for.
    world->runString("package.loaded.stored = 'stored' return require('stored')");
    EXPECT_STREQ(lua_tostring(L, -1), "stored");
}

TEST_F(ModuleLoaderTest, WhatPackageLoadedHoldsUnderTheNameWinsOverAScriptOfThatName) {
    RecordingLoader scripts({{"/a/b.lua", "return require('table') == table and require('qm') == 'stored'"},
                             {"/a/table.lua", "return 'the game file'"},
                             {"/a/qm.lua", "return 'the game file'"}});
    world->moduleLoader = scripts.loader();
    world->runString("package.loaded.qm = 'stored'");
    lua_settop(L, 0);

    EXPECT_EQ(runScript("/a/b.lua"), "true");
    // The single call is runFile's own. Both names are found in package.loaded before they are
    // resolved, so the scripts beside the caller are not even asked about.
    const std::vector<LoaderCall> expected = {{"/a/b.lua", "/a/b.lua", true}};
    EXPECT_EQ(scripts.calls, expected);
}

TEST_F(ModuleLoaderTest, PreloadComesBeforeTheScriptsAndAnAppendedSearcherAfterThem) {
    // A preload function is called with the module's name and the text ":preload:", which gives "x
    // :preload:". The appended searcher accepts any name, so it would hide a missing script if it
    // ran earlier.
    RecordingLoader scripts({{"/a/b.lua",
                              "package.preload.x = function(...) return table.concat({...}, ' ') end\n"
                              "package.searchers[#package.searchers + 1] = function(name)\n"
                              "  return function() return 'appended ' .. name end\n"
                              "end\n"
                              "return require('x') .. ', ' .. require('y')"},
                             {"/a/x.lua", "return 'the script'"}});
    world->moduleLoader = scripts.loader();
    LogCapture log;
    EXPECT_EQ(runScript("/a/b.lua"), "x :preload:, appended y");
    // y is no script: the host's searcher looked for it first, and said nothing.
    EXPECT_EQ(log.text(), "");
    // 'x' leaves no trace here, since preload answered it. 'y' goes through all four places twice
    // before the appended searcher gets its turn.
    const std::vector<LoaderCall> expected = {
        {"/a/b.lua", "/a/b.lua", true}, {"/a/y.lua", "y", false},     {"/a/y/init.lua", "y", false},
        {"/y.lua", "y", false},         {"/y/init.lua", "y", false},  {"/a/y.lua", "y", true},
        {"/a/y/init.lua", "y", true},   {"/y.lua", "y", true},        {"/y/init.lua", "y", true}};
    EXPECT_EQ(scripts.calls, expected);
}

TEST_F(ModuleLoaderTest, AHashFirstLineIsSkippedAndTheLinesKeepTheirNumbers) {
    RecordingLoader scripts({{"/main.lua", "#!/usr/bin/env lua5.4\nreturn require('m')"},
                             {"/m.lua", "#!/usr/bin/env lua5.4\nreturn debug.getinfo(1, 'l').currentline"}});
    world->moduleLoader = scripts.loader();
    EXPECT_EQ(runScript("/main.lua"), "2");
}

TEST_F(ModuleLoaderTest, AFailingLoaderBecomesALuaErrorWithItsText) {
    world->moduleLoader = [](const std::string&, const std::string&, std::string*) -> bool {
        // The percent sign checks that the text is passed on as it stands: used as a format for
        // luaL_error, "% g" would be an invalid conversion.
        throw std::runtime_error("bundle is 50% gone");
    };
    EXPECT_EQ(errorOf("require('x')"), "bundle is 50% gone");
    EXPECT_EQ(errorOf("require_lua('x')"), "bundle is 50% gone");
}

TEST_F(ModuleLoaderTest, CalledFromCppWithoutAScriptOnTheStackANameIsTakenFromTheRoot) {
    RecordingLoader scripts({{"/top.lua", "return 'top'"}});
    world->moduleLoader = scripts.loader();
    // No Lua frame: a relative name is taken from the root.
    lua_getglobal(L, "require");
    lua_pushstring(L, "top");
    // Asking for exactly one result puts the module's value on top, whatever else require returns.
    ASSERT_EQ(lua_pcall(L, 1, 1, 0), LUA_OK) << lua_tostring(L, -1);
    EXPECT_STREQ(lua_tostring(L, -1), "top");
}

// What init leaves of the package library.
TEST(ModuleLoaderInit, OneSearcherAndTheLibrarysRequireAsRequireLua) {
    LuaContext context(true);
    lua_State* L = context.state();
    lua_getglobal(L, "require");
    // Taken before init replaces the global. The registry reference keeps the library's function
    // reachable for the comparison below, and luaL_ref pops it from the stack.
    const int libraryRequire = luaL_ref(L, LUA_REGISTRYINDEX);

    // Twice: a second init must not take the host's require for the library's.
    luaUnit::testing::useTestWorldBindings();
    context.init(luaUnit::kMainWorldMask);
    context.init(luaUnit::kMainWorldMask);

    lua_getglobal(L, "package");
    lua_getfield(L, -1, "searchers");
    // The standard library fills this list with several searchers of its own; after two calls of
    // init there is still just one.
    EXPECT_EQ(luaL_len(L, -1), 1);
    lua_settop(L, 0);
    lua_rawgeti(L, LUA_REGISTRYINDEX, libraryRequire);
    lua_getglobal(L, "require_lua");
    // Here -2 is the library's require and -1 is require_lua. After the next push -2 is
    // require_lua and -1 the host's require, so the second comparison is again with the library's
    // function.
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_getglobal(L, "require");
    EXPECT_FALSE(lua_rawequal(L, -1, -2));
    EXPECT_EQ(lua_type(L, -1), LUA_TFUNCTION);
    lua_settop(L, 0);
}

TEST(ModuleLoaderInit, AWorldWithoutTheStandardLibrariesHasNoRequire) {
    auto world = luaUnit::testing::createWorld(false, luaUnit::kMainWorldMask);
    lua_State* L = world->state();
    // lua_getglobal returns the type of what it pushed, and a missing global is pushed as nil.
    EXPECT_EQ(lua_getglobal(L, "require"), LUA_TNIL);
    EXPECT_EQ(lua_getglobal(L, "require_lua"), LUA_TNIL);
    lua_settop(L, 0);
}

}  // namespace
