// A watched state's coroutine.resume, wrap and close, which tell the stop
// which coroutine runs, give what the library's own give: the same values,
// the same errors with the same positions, the same tracebacks and the same
// statuses. Each row is a chunk that gives back a text, run in a plain
// state and in a watched one.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <ostream>
#include <string>

#include "base/script_stop.h"

namespace {

namespace stop = base::script_stop;

// Both pointers refer to string literals, so rows can be copied freely and own nothing. The name
// becomes part of a test's name and must be unique, with only letters, digits and underscores.
struct Row {
    const char* name;
    const char* chunk;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Row's namespace. Failures
// then show the row's name, not raw bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// Each chunk folds all it observes into one string, as only its first result is compared. The
// first row yields 1 + 2 = 3, returns 5 * 2 = 10 and then fails on the dead coroutine: "true 3
// true 10 done false cannot resume dead coroutine dead". Text that differs between two states,
// such as the addresses in tracebacks, has to be masked in the chunk. The depths 190 and 250 lie
// on either side of Lua's usual limit of 200 nested C calls, so a replacement that used up more of
// it per level would show.
const Row kRows[] = {
    {"ResumeYieldsAndReturns", R"(
        local co = coroutine.create(function(a, b)
            local c = coroutine.yield(a + b)
            return c * 2, "done"
        end)
        local r = {coroutine.resume(co, 1, 2)}
        local s = {coroutine.resume(co, 5)}
        local t = {coroutine.resume(co)}
        return table.concat({tostring(r[1]), r[2], tostring(s[1]), s[2], s[3], tostring(t[1]), t[2],
            coroutine.status(co)}, " "))"},
    {"ResumeErrors", R"(
        local co = coroutine.create(function() error("inside") end)
        local ok, message = coroutine.resume(co)
        local notOk, notCo = pcall(coroutine.resume, 42)
        local _, self = coroutine.resume(coroutine.running())
        return tostring(ok) .. " | " .. message .. " | " .. notCo .. " | " .. tostring(self) .. " | " ..
            coroutine.status(co))"},
    {"WrapGivesValuesAndErrorsWithTheCallersPosition", R"(
        local gen = coroutine.wrap(function() for i = 1, 3 do coroutine.yield(i) end end)
        local values = gen() .. gen() .. gen()
        local failing = coroutine.wrap(function() error("wrapped") end)
        local _, message = pcall(function() failing() end)
        local _, table = pcall(coroutine.wrap(function() error({}) end))
        local _, dead = pcall(gen)
        local _, deadAgain = pcall(gen)
        local _, notFunction = pcall(coroutine.wrap, 1)
        return values .. " | " .. message .. " | " .. type(table) .. " | " .. tostring(dead) .. " | " ..
            deadAgain .. " | " .. notFunction)"},
    {"WaitingCoroutinesAreNormal", R"(
        local outer
        local seen = {}
        outer = coroutine.create(function()
            coroutine.wrap(function() seen[#seen + 1] = coroutine.status(outer) end)()
            local inner = coroutine.create(function() seen[#seen + 1] = coroutine.status(outer) end)
            coroutine.resume(inner)
        end)
        coroutine.resume(outer)
        return table.concat(seen, " "))"},
    {"Tracebacks", R"(
        local text
        coroutine.wrap(function()
            local co = coroutine.create(function() text = debug.traceback("here", 1) end)
            coroutine.resume(co)
        end)()
        local _, wrapped = xpcall(coroutine.wrap(function() error("deep") end), debug.traceback)
        return (text .. "\n" .. wrapped):gsub("0x%x+", "?"))"},
    {"CloseGivesBackItsResultsAndRunsTheCloses", R"(
        local log = {}
        local co = coroutine.create(function()
            local a <close> = setmetatable({}, {__close = function() log[#log + 1] = "closed" end})
            coroutine.yield()
        end)
        coroutine.resume(co)
        local first = {coroutine.close(co)}
        local failing = coroutine.create(function()
            local a <close> = setmetatable({}, {__close = function() error("in close") end})
            coroutine.yield()
        end)
        coroutine.resume(failing)
        local second = {coroutine.close(failing)}
        local _, running = pcall(coroutine.close, coroutine.running())
        local _, notCo = pcall(coroutine.close, {})
        return table.concat(log, ",") .. " " .. tostring(first[1]) .. " " .. tostring(second[1]) .. " " ..
            tostring(second[2]) .. " | " .. running .. " | " .. notCo .. " | " .. coroutine.status(co))"},
    {"DeepNesting", R"(
        local function nest(n)
            if n == 0 then return 0 end
            return coroutine.wrap(function() return nest(n - 1) + 1 end)()
        end
        local ok, deep = pcall(nest, 190)
        local tooDeep, message = pcall(nest, 250)
        return tostring(ok) .. " " .. tostring(deep) .. " " .. tostring(tooDeep) .. " " ..
            tostring(message):gsub("^.*: ", ""))"},
};

// Runs the chunk in a fresh state, so that no row sees what another left behind. A chunk that
// fails to load or run gives its message after "error: ".
std::string rowText(const char* chunk, bool watched) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // Must follow luaL_openlibs, which creates the coroutine functions that watching replaces.
    if (watched)
        stop::watch(L);
    std::string text;
    // Both runs use the chunk name "=row", so positions in messages read "row:<line>:" in each.
    // Success and failure alike leave one value on top: the result, cut or filled with nil to one,
    // or the message.
    if (luaL_loadbuffer(L, chunk, std::char_traits<char>::length(chunk), "=row") != LUA_OK ||
        lua_pcall(L, 0, 1, 0) != LUA_OK)
        text = "error: ";
    // lua_tostring gives null for a value that is neither string nor number, which std::string
    // must not be given. The text belongs to the state, so it is copied before lua_close.
    text += lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no text)";
    lua_close(L);
    return text;
}

class WatchedCoroutines : public testing::TestWithParam<Row> {};

TEST_P(WatchedCoroutines, GiveWhatTheLibrarysOwnGive) {
    const std::string plain = rowText(GetParam().chunk, false);
    // rfind from position 0 matches only a prefix, so error texts inside a result are allowed.
    // Without this check, a chunk broken in both states would pass as equal.
    EXPECT_EQ(plain.rfind("error: ", 0), std::string::npos) << plain;
    EXPECT_EQ(rowText(GetParam().chunk, true), plain);
}

INSTANTIATE_TEST_SUITE_P(Rows, WatchedCoroutines, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// The coroutine table stays on the stack across both watch calls, so the second lookup shows that
// the field was changed in that same table.
TEST(WatchedCoroutineFunctions, AreReplacedOnceAndKnownAsResumers) {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_getglobal(L, "coroutine");
    lua_getfield(L, -1, "resume");
    const lua_CFunction library = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    stop::watch(L);
    stop::watch(L);
    lua_getfield(L, -1, "resume");
    const lua_CFunction watched = lua_tocfunction(L, -1);
    EXPECT_NE(watched, library);
    EXPECT_TRUE(stop::resumesCoroutine(watched));
    EXPECT_FALSE(stop::resumesCoroutine(library));
    // Watched twice, the replacement calls the library's function, not itself.
    lua_pop(L, 2);
    // resume reports a failure as a false first result instead of raising it, so assert is needed
    // to make the chunk fail.
    EXPECT_EQ(luaL_dostring(L, "assert(coroutine.resume(coroutine.create(function() end)))"), LUA_OK)
        << lua_tostring(L, -1);
    lua_close(L);
}

}  // namespace
