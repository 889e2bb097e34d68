// The debug library's hooks in the script worlds as the stock interpreter
// has them. Each row is a chunk that gives back a text; the stock
// interpreter (lua5.4, in the packages the build installs) gives the row's
// `stock` text, and so must the game's world and a script thread's world,
// each running the chunk the same way: loaded as "row" and called from Lua.
// The host's stop beside a script's own hook is held in
// tests/lua/core/script_stop_lua_test.cpp and in the stubborn scripts of
// script_threads_test.cpp.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <unistd.h>

#include <lua.hpp>

#include "engine/core/core_state.h"
#include "lua/threads/thread_registry.h"
#include "lua/world/lua_context.h"
#include "tests/lua/threads/thread_test_kit.h"
#include "tests/support/lua_script_test.h"

namespace {

constexpr const char* kRowScripts = THREADS_TEST_SCRIPTS;

struct Row {
    const char* name;
    const char* chunk;
    const char* stock;
};

const Row kRows[] = {
    {"NoHookIsNil", R"(return select("#", debug.gethook()) .. " " .. tostring(debug.gethook()))", "1 nil"},
    {"GethookGivesWhatSethookTakes", R"(
        debug.sethook(debug.gethook())
        local f = function() end
        debug.sethook(f, "crl", 7)
        debug.sethook(debug.gethook())
        local g, mask, count = debug.gethook()
        debug.sethook()
        return tostring(g == f) .. " " .. mask .. " " .. count .. " " .. tostring(debug.gethook()))",
     "true crl 7 nil"},
    {"CallsAndReturnsSeeSethookAsOneCall", R"(
        local seen = {}
        debug.sethook(function(event)
            seen[#seen + 1] = event .. " " .. tostring(debug.getinfo(2, "n").name)
        end, "cr")
        local x = math.abs(-1)
        debug.sethook()
        return table.concat(seen, ", "))",
     "return sethook, call abs, return abs, call sethook"},
    {"ErrorsNameSethook", R"(
        local function message(f, ...)
            local _, text = pcall(f, ...)
            return (text:gsub("^[^:]*:%d+: ", ""))
        end
        return message(function() debug.sethook("x", "r") end) .. " | " ..
            message(function() debug.sethook(print) end) .. " | " ..
            message(debug.sethook, print))",
     "bad argument #1 to 'sethook' (function expected, got string) | "
     "bad argument #2 to 'sethook' (string expected, got no value) | "
     "bad argument #2 to 'debug.sethook' (string expected, got no value)"},
    {"AReturnHookThatRaises", R"(
        trace = {}
        local ok, text = pcall(function()
            debug.sethook(function(e) trace[#trace + 1] = e .. " " .. debug.getinfo(2).name end, "r")
        end)
        debug.sethook()
        return tostring(ok) .. " " .. table.concat(trace, ",") .. " " .. (text:gsub("^[^:]*:%d+: ", "")))",
     "false return sethook,return pcall attempt to concatenate a nil value (field 'name')"},
    // From every instruction to far apart: 4096 is where the stop check once
    // counted on its own.
    {"CountsComeEveryCountInstructions", R"(
        local counts = {}
        for _, every in ipairs({1, 100, 4096, 5000, 100000}) do
            local n = 0
            debug.sethook(function(event) n = n + 1 end, "", every)
            for i = 1, 200000 do end
            debug.sethook()
            counts[#counts + 1] = n
        end
        return table.concat(counts, " "))",
     "200007 2083 48 40 2"},
    {"LinesWithTheirNumbers", R"(
        local lines = {}
        debug.sethook(function(event, line) lines[#lines + 1] = event .. line end, "l")
        local a = 1
        local b = 2
        debug.sethook()
        return table.concat(lines, ","))",
     "line4,line5,line6"},
    {"ACoroutinesHookIsItsOwn", R"(
        local co = coroutine.create(function() coroutine.yield() end)
        debug.sethook(co, print, "c", 3)
        local f, mask, count = debug.gethook(co)
        local mine = debug.gethook()
        debug.sethook(co)
        return tostring(f == print) .. " " .. mask .. " " .. count .. " " .. tostring(mine) .. " " ..
            tostring(debug.gethook(co)))",
     "true c 3 nil nil"},
};

std::string rowName(const testing::TestParamInfo<Row>& info) { return info.param.name; }
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// The text the stock interpreter gives for the chunk, run as the worlds run it.
std::string stockText(const std::string& chunk) {
    char folder[] = "/tmp/hook-rows-XXXXXX";
    if (!mkdtemp(folder))
        return "no temporary folder";
    const std::string file = std::string(folder) + "/row.lua";
    std::ofstream(file, std::ios::binary) << chunk;
    const std::string command =
        "lua5.4 -e \"local row = assert(load(io.read('a'), '=row')) io.write(tostring(row()))\" < " + file + " 2>&1";
    std::string text;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe))
            text += buffer;
        if (pclose(pipe) != 0)
            text = "lua5.4 failed (is it installed?): " + text;
    }
    std::remove(file.c_str());
    rmdir(folder);
    return text;
}

std::string globalText(lua_State* L, const char* name) {
    lua_getglobal(L, name);
    const char* text = lua_tostring(L, -1);
    std::string result = text ? text : "(no text)";
    lua_pop(L, 1);
    return result;
}

class DebugHookRows : public testing::TestWithParam<Row> {
protected:
    static void SetUpTestSuite() {
        engine::core::markMainThread();
        threads_test::useProgramLog();
        threads_test::useScriptFolder(kRowScripts);
    }

    void TearDown() override { lua::threads::stopAllThreads(); }

    // The main world runs the row, or hands it to the script thread and takes its answer.
    static std::string runInWorld(const char* runner) {
        auto world = luaUnit::testing::makeHeadlessWorld(kRowScripts);
        lua_State* L = world->state();
        lua_pushstring(L, GetParam().chunk);
        lua_setglobal(L, "row_text");
        world->runString(runner);
        return globalText(L, "row_result");
    }
};

TEST_P(DebugHookRows, TheStockInterpreterGivesTheRowsText) { EXPECT_EQ(stockText(GetParam().chunk), GetParam().stock); }

TEST_P(DebugHookRows, TheGamesWorldGivesWhatTheStockInterpreterGives) {
    EXPECT_EQ(runInWorld("local row = assert(load(row_text, '=row')) row_result = tostring(row())"),
              GetParam().stock);
}

TEST_P(DebugHookRows, AScriptThreadGivesWhatTheStockInterpreterGives) {
    EXPECT_EQ(runInWorld(R"(
        local answer = oxy.os.Thread("hook_rows"):send(row_text)
        require("wait")(function() return not answer:busy() end, "the row's answer")
        row_result = answer:getResult()
    )"),
              GetParam().stock);
}

INSTANTIATE_TEST_SUITE_P(Rows, DebugHookRows, testing::ValuesIn(kRows), rowName);

}  // namespace
