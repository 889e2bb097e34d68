// A script cannot make one native object pass as another's class, with or
// without the debug library: whatever it copies into a class table, puts in
// a down-cast list, gives an object as its metatable, writes into the
// registry or into a native function's upvalues, the next call on the
// object is a Lua error (or works on what the object is), never a native
// call on the wrong memory. Each case runs in a main world of its own with
// every binding of the terminal and returns what the script saw.
#include <gtest/gtest.h>

#include <string>

#include "app/all_bindings.h"
#include "engine/core/core_state.h"
#include "engine/scene/stage.h"
#include "lua/world/lua_class_registry.h"
#include "lua/world/lua_context.h"
#include "tests/support/lua_script_test.h"

namespace {

// Helpers every case may use: `refused(f, ...)` is the error text of a call
// that must fail ("taken" when it did not), `classTable(object)` the table
// the object's class keeps its members in. `realRegistry()`, which the test
// adds, is the registry itself: a script's debug.getregistry() is a copy,
// and the cases that write into the registry stand for a way in that no
// script has, so that they show the class checks hold without that copy.
const char* const kHelpers = R"lua(
function refused(f, ...)
    local ok, message = pcall(f, ...)
    if ok then return "taken" end
    return tostring(message)
end
function classTable(object) return debug.getmetatable(object) end
-- A bound function that keeps its callable in a box (one with a finaliser
-- when `finalised`), among the globals' tables and the Actor's members.
function boxedFunction(finalised)
    local members = {}
    for _, f in next, classTable(oxy.Actor()) do members[#members + 1] = f end
    for _, t in next, _G do
        if type(t) == "table" then
            for _, f in next, t do members[#members + 1] = f end
        end
        members[#members + 1] = t
    end
    for _, f in ipairs(members) do
        if type(f) == "function" and debug.getupvalue(f, 1) then
            local box = select(2, debug.getupvalue(f, 1))
            if type(box) == "userdata" and (not finalised or debug.getmetatable(box)) then return f end
        end
    end
    error("no boxed member")
end
-- Copies every field of `from` that is keyed by a light userdata (the kind
-- of key a class table was once checked by) into `to`.
function copyUserdataKeys(from, to)
    for key, value in next, from do
        if type(key) == "userdata" then rawset(to, key, value) end
    end
end
)lua";

struct Case {
    const char* name;
    const char* script;    // returns a text
    const char* expected;  // found in that text
};

const Case kCases[] = {
    // Without the debug library: plain getmetatable and the static table's
    // link give the class tables.
    {"a Color with the Actor's keys is no Actor (setX)",
     "local color = oxy.Color() copyUserdataKeys(getmetatable(oxy.Actor()), getmetatable(color))"
     " return refused(oxy.Actor.setX, color, 5)",
     "bad argument #1 to 'setX' (oxy.Actor expected, got oxy.Color)"},
    {"a Color with the Actor's keys is no parent (setParent)",
     "local color = oxy.Color() copyUserdataKeys(rawget(oxy.Actor, '___class'), getmetatable(color))"
     " return refused(function() oxy.Actor():setParent(color) end)",
     "class<oxy.Actor> expected, got class<oxy.Color>"},
    {"a share.Map with the Tween's keys is no Tween (complete)",
     "local map = oxy.share.Map() copyUserdataKeys(getmetatable(oxy.Actor.TweenX(100)), getmetatable(map))"
     " return refused(getmetatable(oxy.Actor.TweenX(100)).complete, map)",
     "oxy.Tween expected, got "},
    {"a down-cast list whose entries were replaced is refused (getParent)",
     "local parent, child = oxy.Sprite(), oxy.Actor() child:setParent(parent)"
     " local list = rawget(rawget(oxy.Actor, '___class'), '__downcast')"
     " for i = 1, #list do list[i] = oxy.Color() end"
     " return refused(child.getParent, child)",
     "down-cast list of class<oxy.Actor> was changed"},
    {"down-cast entries moved between lists are refused",
     "local parent, child = oxy.Sprite(), oxy.Actor() child:setParent(parent)"
     " local actor, sprite = rawget(oxy.Actor, '___class'), rawget(oxy.Sprite, '___class')"
     " actor.__downcast[1] = rawget(sprite, '__downcast')[1]"
     " return refused(child.getParent, child)",
     "down-cast list of class<oxy.Actor> was changed"},
    {"down-cast results are not taken from the registry",
     "local sprite, box = oxy.Sprite(), oxy.Box9Sprite() oxy.Actor():setParent(sprite) oxy.Actor():setParent(box)"
     " local first, parent = oxy.Actor.getFirstChild, oxy.Actor.getParent"
     " local before = getmetatable(parent(first(sprite))).___type"
     " local registry, found = realRegistry(), {}"
     " for key, value in next, registry do if type(key) == 'userdata' then found[#found + 1] = {key, value} end end"
     " for i, entry in ipairs(found) do registry[entry[1]] = found[#found + 1 - i][2] end"
     " return before .. ' ' .. getmetatable(parent(first(sprite))).___type .. ' ' .."
     "   getmetatable(parent(first(box))).___type",
     // Which entries the swap crossed follows the registry's order, which
     // differs from world to world: whichever call meets one first, it is a
     // Lua error (a changed down-cast list, a member on the wrong class).
     "raised: [string \"\"]:1: "},
    // With the debug library.
    {"a file is not given the Actor's metatable",
     "return refused(debug.setmetatable, io.stdout, classTable(oxy.Actor()))",
     "bad argument #1 to 'debug.setmetatable' (the metatable of a native object cannot be changed)"},
    {"a file is no Actor",
     "return refused(oxy.Actor.setX, io.stdout, 1)", "bad argument #1 to 'setX' (oxy.Actor expected, got "},
    {"an Actor is not given the file's metatable",
     "return refused(debug.setmetatable, oxy.Actor(), classTable(io.stdout))",
     "the metatable of a native object cannot be changed"},
    {"an Actor is no file", "return refused(classTable(io.stdout).__index.write, oxy.Actor(), 'x')",
     "FILE* expected, got "},
    {"a Color is not given the Actor's metatable",
     "return refused(debug.setmetatable, oxy.Color(), classTable(oxy.Actor()))",
     "the metatable of a native object cannot be changed"},
    {"a native object's user values stay", "return refused(debug.setuservalue, oxy.Actor(), {}, 1)",
     "the user values of a native object cannot be changed"},
    {"the registry's oxy.Run stays the run's",
     "local call = classTable(oxy.Run('x')).__call realRegistry()['oxy.Run'] = classTable(oxy.Actor())"
     " return refused(call, oxy.Actor())",
     "oxy.Run expected, got userdata"},
    {"the registry's qm_game.deck_t stays the deck's",
     "local q = require('qm_game') local count = classTable(q.deck_t()).__index.get_avail_count"
     " realRegistry()['qm_game.deck_t'] = classTable(oxy.Actor())"
     " return refused(count, oxy.Actor())",
     "qm_game.deck_t expected"},
    {"the registry's class tables stay the classes'",
     "local a, setX, getX = oxy.Actor(), oxy.Actor.setX, oxy.Actor.getX"
     " local registry, color = realRegistry(), classTable(oxy.Color())"
     " for key, value in next, registry do if type(value) == 'table' and rawget(value, '___type') then"
     "   registry[key] = color end end"
     " setX(a, 3) return getX(a) .. ' ' .. refused(setX, oxy.Color(), 1)",
     "3.0 bad argument #1 to "},
    {"a deck's finaliser takes only a deck, once",
     "local q = require('qm_game') local deck = q.deck_t() local gc = classTable(deck).__gc"
     " gc(io.stdout) gc(oxy.Actor()) gc(deck) gc(deck)"
     " return refused(deck.get_avail_count, deck)",
     "object was released"},
    {"a native function's upvalues stay",
     "local f = boxedFunction() local message = refused(debug.setupvalue, f, 1, 0)"
     " pcall(f, oxy.Actor(), 1) return message",
     "the upvalues of a native function cannot be changed"},
    {"a native function's box is no object",
     "local box = select(2, debug.getupvalue(boxedFunction(), 1)) return refused(oxy.Actor.setX, box, 1)",
     "bad argument #1 to 'setX' (oxy.Actor expected, got userdata)"},
    {"a native function's box finaliser takes only its box",
     "local f = boxedFunction(true) local box = select(2, debug.getupvalue(f, 1))"
     " local gc = debug.getmetatable(box).__gc gc(io.stdout) gc(oxy.Actor()) gc(oxy.Color())"
     " return type(f)",
     "function"},
    {"a script's registry is a copy: what it writes there stays there",
     "local copy = debug.getregistry() copy['oxy.Run'] = 'changed'"
     " return tostring(rawequal(realRegistry()['oxy.Run'], classTable(oxy.Run('x'))))"
     " .. ' ' .. tostring(debug.getregistry()['oxy.Run'] ~= 'changed')",
     "true true"},
    {"every finaliser the registry's values have takes only its own object",
     "local registry, foreign = debug.getregistry(), {io.stdout, oxy.Color(), oxy.Actor(), {io.stdout}, {}}"
     " local called = 0"
     " for _, value in next, registry do"
     "  local meta = debug.getmetatable(value)"
     "  local gc = type(meta) == 'table' and rawget(meta, '__gc')"
     "  if type(gc) == 'function' then"
     "   for _, object in ipairs(foreign) do"
     "    if not rawequal(debug.getmetatable(object), meta) and not rawequal(object, value) then"
     "     pcall(gc, object) called = called + 1"
     "    end"
     "   end"
     "  end"
     " end"
     " return called > 0 and io.stdout:write('') == io.stdout and 'survived'",
     "survived"},
    {"a native function's frame keeps its locals",
     "local child = oxy.Actor() child:addEvent(77, function()"
     "  local level = 2 while debug.getinfo(level, 'S') and debug.getinfo(level, 'S').what ~= 'C' do"
     "   level = level + 1 end"
     "  local ok, message = pcall(debug.setlocal, level + 1, 1, 7) result = tostring(message)"
     " end) child:dispatchEvent(77) return result",
     "the locals of a native function cannot be changed"},
    {"a Lua function's upvalues and locals still change",
     "local up = 1 local function f() return up end debug.setupvalue(f, 1, 5)"
     " local x = 1 debug.setlocal(1, 3, 9)"
     " local t = debug.setmetatable({}, {__index = function() return 'meta' end})"
     " return f() .. ' ' .. x .. ' ' .. t.any",
     "5 9 meta"},
};

int pushRealRegistry(lua_State* L) {
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    return 1;
}

class NativeClassGuards : public testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        engine::core::markMainThread();
        host::registerAllBindings(registry);
        engine::Stage::setInstance(new engine::Stage(false));
    }
    void TearDown() override {
        engine::Stage::instance()->removeChildren();
        engine::Stage::setInstance(nullptr);
    }

    luaUnit::LuaClassRegistry registry;
};

TEST_P(NativeClassGuards, TheNextCallIsALuaErrorNeverTheWrongMemory) {
    luaUnit::LuaContext world(true);
    world.init(luaUnit::kMainWorldMask, registry);
    std::string seen;
    try {
        world.runString(luaUnit::testing::kScriptPrelude);
        world.runString(kHelpers);
        lua_pushcfunction(world.state(), &pushRealRegistry);
        lua_setglobal(world.state(), "realRegistry");
        world.runString(GetParam().script);
        const char* text = lua_tostring(world.state(), -1);
        seen = text ? text : "(no text)";
        // The world goes on: a collection finalises whatever the case made.
        world.runString("collectgarbage() collectgarbage() return oxy.Actor():setX(2):getX()");
        EXPECT_EQ(lua_tointeger(world.state(), -1), 2);
    } catch (const std::exception& error) {
        seen = std::string("raised: ") + error.what();
    }
    EXPECT_NE(seen.find(GetParam().expected), std::string::npos) << seen;
}

INSTANTIATE_TEST_SUITE_P(Cases, NativeClassGuards, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

}  // namespace
