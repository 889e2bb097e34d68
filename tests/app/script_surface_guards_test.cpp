// What every class of the process's script worlds does with a wrong object
// and a handler that cannot be called, found by walking the worlds rather
// than by a list of names, so that a member added later is covered as it
// comes:
//   - every method, metamethod, getter and setter of every class (the main
//     world's and a script thread's), called with nil, a table, a number and
//     an object of another class as its object, raises the error that names the
//     member (an operator's metamethod: the error of its operand);
//   - every addOn… and add…Callback of every class takes a function or a
//     value with "__call" and refuses nil, a number and a table without
//     "__call" at the call, as do the other members that keep a handler;
//   - pairs over every module and class table gives the names a read finds.
#include <gtest/gtest.h>

#include <string>

#include "app/all_bindings.h"
#include "engine/core/core_state.h"
#include "engine/scene/stage.h"
#include "lua/world/lua_class_registry.h"
#include "lua/world/lua_context.h"
#include "tests/support/lua_script_test.h"

namespace {

// The classes of this world: their static tables, each with its class and
// const table, found in the registry where the kit keeps them.
const char* const kClassWalk = R"lua(
function kitClasses()
    local classes = {}
    for _, t in next, debug.getregistry() do
        if type(t) == "table" then
            local text = rawget(t, "___type")
            if type(text) == "string" and text:match("^static_class<") then
                classes[#classes + 1] = {name = text, static = t, class = rawget(t, "___class"),
                                         const = rawget(t, "___const")}
            end
        end
    end
    table.sort(classes, function(a, b) return a.name < b.name end)
    return classes
end

-- The first of the objects that the class refuses: of no class below it.
function foreignObject(class, objects)
    for _, object in ipairs(objects) do
        local t, below = getmetatable(object), false
        while type(t) == "table" and not below do
            below = t == class.class or t == class.const
            t = rawget(t, "___super")
        end
        if not below then return object end
    end
end
)lua";

// Calls every member of every class with wrong objects; fails with the
// list of members that took one or raised something else.
const char* const kWrongSelves = R"lua(
local kitIndex, kitNewIndex = rawget(oxy, "__index"), rawget(oxy, "__newindex")
-- The object of a member's call is refused with the error that names the
-- member; an operator's metamethod, which takes its operands in their
-- order, refuses a wrong operand as any argument is refused.
local operands = {__add = true, __sub = true, __mul = true, __div = true, __mod = true, __pow = true, __idiv = true,
                  __band = true, __bor = true, __bxor = true, __shl = true, __shr = true, __concat = true,
                  __eq = true, __lt = true, __le = true}
local faults, calls = {}, 0
local function check(where, name, member, object, kind)
    calls = calls + 1
    local ok, message = pcall(member, object)
    message = tostring(message)
    local accepted = {"bad argument #1 to '" .. name .. "' (", "can not be access by const object", "is read-only"}
    if operands[name] then
        accepted[#accepted + 1] = "expect userdata, got "
        accepted[#accepted + 1] = " expected, got class<"
    end
    if not ok then
        for _, text in ipairs(accepted) do
            if message:find(text, 1, true) then return end
        end
    end
    faults[#faults + 1] = where .. " with " .. kind .. (ok and ": taken" or ": " .. message)
end
local function checkAll(where, name, member, foreign)
    check(where, name, member, nil, "nil")
    check(where, name, member, {}, "a table")
    check(where, name, member, 7, "a number")
    check(where, name, member, foreign, "a foreign object")
end
for _, class in ipairs(kitClasses()) do
    local foreign = foreignObject(class, objects)
    assert(foreign, "no object of another class for " .. class.name)
    for _, t in ipairs({class.class, class.const}) do
        local tableName = rawget(t, "___type")
        for name, member in next, t do
            if type(name) == "string" and type(member) == "function" and member ~= kitIndex and
               member ~= kitNewIndex then
                checkAll(tableName .. ":" .. name, name, member, foreign)
            end
        end
        for _, list in ipairs({"___getters", "___setters"}) do
            for name, member in next, rawget(t, list) do
                checkAll(tableName .. "." .. name .. " (" .. list .. ")", name, member, foreign)
            end
        end
    end
end
assert(calls > 400, "only " .. calls .. " calls")
assert(#faults == 0, #faults .. " of " .. calls .. " calls:\n" .. table.concat(faults, "\n"))
)lua";

// The objects a wrong-object call uses, of classes far apart.
struct World {
    const char* name;
    unsigned mask;
    const char* objects;
};

const World kWorlds[] = {
    {"main", luaUnit::kMainWorldMask, "objects = {oxy.Color(), oxy.Actor(), oxy.Timer()}"},
    {"thread", luaUnit::kThreadWorldMask, "objects = {oxy.Timer(), oxy.share.Map()}"},
};

class ScriptWorlds {
protected:
    void openHost() {
        engine::core::markMainThread();
        host::registerAllBindings(registry);
        engine::Stage::setInstance(new engine::Stage(false));
    }
    void closeHost() {
        engine::Stage::instance()->removeChildren();
        engine::Stage::setInstance(nullptr);
    }

    // Runs the chunks in a new world of this case; a failure is the test's.
    void runInWorld(unsigned mask, std::initializer_list<const char*> chunks) {
        luaUnit::LuaContext world(true);
        world.init(mask, registry);
        try {
            world.runString(luaUnit::testing::kScriptPrelude);
            world.runString(kClassWalk);
            for (const char* chunk : chunks)
                world.runString(chunk);
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
    }

    luaUnit::LuaClassRegistry registry;
};

class ScriptSurfaceGuards : public ScriptWorlds, public testing::TestWithParam<World> {
protected:
    void SetUp() override { openHost(); }
    void TearDown() override { closeHost(); }
};
class ScriptSurfaceGuardsMain : public ScriptWorlds, public testing::Test {
protected:
    void SetUp() override { openHost(); }
    void TearDown() override { closeHost(); }
};

TEST_P(ScriptSurfaceGuards, EveryMemberRefusesAWrongObject) {
    runInWorld(GetParam().mask, {GetParam().objects, kWrongSelves});
}

// pairs over every kit module and static table reachable from the globals
// gives exactly the names a read finds, with the values it gives, and no
// field of the kit's.
const char* const kNameWalks = R"lua(
local seen, walked, faults = {}, 0, {}
local function isKitTable(t)
    local text = rawget(t, "___type")
    return type(text) == "string" and (text:match("^module<") or text:match("^static_class<"))
end
local function visit(path, t)
    if seen[t] then return end
    seen[t] = true
    if isKitTable(t) then
        walked = walked + 1
        local listed = {}
        for key, value in pairs(t) do
            listed[key] = true
            if type(key) == "string" and key:sub(1, 2) == "__" then
                faults[#faults + 1] = path .. " lists " .. key
            elseif t[key] ~= value then
                faults[#faults + 1] = path .. "." .. tostring(key) .. " is listed with another value"
            end
        end
        -- Every constant and property a read finds is listed.
        local level = t
        while type(level) == "table" do
            for key in next, rawget(level, "___getters") do
                if not listed[key] and t[key] ~= nil then faults[#faults + 1] = path .. " leaves out " .. key end
            end
            level = rawget(level, "___super")
        end
    end
    for key, value in next, t do
        if type(value) == "table" and type(key) == "string" and key:sub(1, 2) ~= "__" and key ~= "_G" then
            visit(path == "" and key or path .. "." .. key, value)
        end
    end
end
visit("", _G)
assert(walked > 20, "only " .. walked .. " tables")
assert(#faults == 0, table.concat(faults, "\n"))
)lua";

TEST_P(ScriptSurfaceGuards, PairsOverEveryModuleAndClassGivesItsNames) {
    runInWorld(GetParam().mask, {kNameWalks});
}

// The handlers of every class: each addOn… and add…Callback its class table
// holds (not one it only copied from the class it extends), on an object
// of that class; a class that gains such a member needs its maker here.
const char* const kHandlers = R"lua(
local makers = {
    ["class<oxy.Actor>"] = function() return oxy.Actor() end,
    ["class<oxy.Stage>"] = oxy.getStage,
    ["class<oxy.AppEvents>"] = oxy.getAppEvents,
    ["class<oxy.PageViewActor>"] = function() return oxy.PageViewActor() end,
    ["class<oxy.HttpRequestTask>"] = function() return oxy.HttpRequestTask() end,
    ["class<oxy.Tween>"] = function() return oxy.Tween() end,
    ["class<oxy.network.Client>"] = function() return oxy.network.Client("guards", "127.0.0.1:9") end,
    ["class<oxy.network.Server>"] = function() return oxy.network.Server("guards", "127.0.0.1:0") end,
}
-- The members that keep a handler under other names: where the handler
-- goes, and whether nil is taken (it removes the handler).
local others = {
    {make = function() return oxy.ImGuiActor() end, name = "setRender", nilTaken = true},
    {make = function() return oxy.Particles(nil, 4) end, name = "setOnInitParticle", nilTaken = true},
    {make = function() return oxy.Particles(nil, 4) end, name = "setOnFinish", nilTaken = true},
    {make = function() return oxy.SoundInstance() end, name = "setDoneCallback", nilTaken = true},
    {make = function() return oxy.flat_memory.Storage("guards") end, name = "on_unlock", nilTaken = true},
    {make = function() return oxy.EventDispatcher() end, name = "addEvent", before = {oxy.EventDispatcher.makeEventID()}},
}
local function inherited(t, name, member)
    local super = rawget(t, "___super")
    while type(super) == "table" do
        if rawget(super, name) == member then return true end
        super = rawget(super, "___super")
    end
end
local cases = {}
for _, class in ipairs(kitClasses()) do
    for name, member in next, class.class do
        if type(name) == "string" and (name:match("^addOn%u") or name:match("^add%u%a*Callback$")) and
           not inherited(class.class, name, member) then
            local typeName = rawget(class.class, "___type")
            local make = makers[typeName]
            assert(make, "no object to try " .. typeName .. ":" .. name .. " on: give the class a maker")
            cases[#cases + 1] = {make = make, name = name, where = typeName}
        end
    end
end
assert(#cases > 30, #cases .. " addOn members")
local callable = setmetatable({}, {__call = function() end})
local faults = {}
for _, case in ipairs(others) do
    case.where = "the other handlers"
    cases[#cases + 1] = case
end
for _, case in ipairs(cases) do
    local object = case.make()
    local function try(handler)
        local arguments = table.pack(table.unpack(case.before or {}))
        arguments.n = arguments.n + 1
        arguments[arguments.n] = handler
        return pcall(object[case.name], object, table.unpack(arguments, 1, arguments.n))
    end
    local where = case.where .. ":" .. case.name
    for _, handler in ipairs({function() end, callable}) do
        local ok, message = try(handler)
        if not ok then faults[#faults + 1] = where .. " refuses a " .. type(handler) .. ": " .. tostring(message) end
    end
    for _, refused in ipairs({{nil, "nil"}, {7, "number"}, {{}, "table"}, {"f", "string"}}) do
        local ok, message = try(refused[1])
        if refused[2] == "nil" and case.nilTaken then
            if not ok then faults[#faults + 1] = where .. " refuses nil: " .. tostring(message) end
        elseif ok or not tostring(message):find("function expected, got " .. refused[2], 1, true) then
            faults[#faults + 1] = where .. " with " .. refused[2] .. (ok and ": taken" or ": " .. tostring(message))
        end
    end
end
assert(#faults == 0, #faults .. " faults:\n" .. table.concat(faults, "\n"))
)lua";

TEST_F(ScriptSurfaceGuardsMain, EveryHandlerThatIsKeptMustBeCallable) {
    runInWorld(luaUnit::kMainWorldMask, {kHandlers});
}

std::string worldName(const testing::TestParamInfo<World>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Worlds, ScriptSurfaceGuards, testing::ValuesIn(kWorlds), worldName);

}  // namespace
