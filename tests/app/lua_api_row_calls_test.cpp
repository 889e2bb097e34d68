// Rows of docs/lua-api.md held to what their calls give: each case names a
// row, a passage of its call or error text, and a script that makes the
// call the passage describes in a main world as the host makes it, failing
// unless the terminal agrees. A row rewritten without the passage fails as
// surely as a call that stops giving what the passage says.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>

#include "app/all_bindings.h"
#include "engine/core/core_state.h"
#include "engine/scene/stage.h"
#include "engine/scene/touch_event.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/lua_class_registry.h"
#include "lua/world/lua_context.h"
#include "lua_api_table.h"
#include "tests/support/actor_frame.h"
#include "tests/support/source_dir.h"

namespace {

struct RowCall {
    const char* name;
    // Found in the row's call or error cell.
    const char* says;
    // Raises, with what differs, unless the call gives what the row says.
    const char* script;
};

// The call and error cells of the row of `name`, or "" when there is none.
std::string rowText(const std::string& name) {
    std::ifstream in(test_support::sourceDir() / "docs" / "lua-api.md", std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] != '|')
            continue;
        const std::vector<std::string> cells = lua_api_check::tableCells(line);
        if (cells.size() == 5 && cells[0] == "`" + name + "`")
            return cells[3] + " | " + cells[4];
    }
    return "";
}

// touch(type, x, y): a pointer event at a point of the stage, routed by the
// stage to the actor under it as the engine's pointer input is.
int touchStage(lua_State* L) {
    engine::TouchEvent event(static_cast<int>(luaL_checkinteger(L, 1)), true,
                             engine::Vector2(float(luaL_checknumber(L, 2)), float(luaL_checknumber(L, 3))));
    engine::spStage stage = engine::Stage::instance();
    stage->handleEvent(&event);
    return 0;
}

// step(actor, ms): one update of the actor's tree, ms long.
int stepActor(lua_State* L) {
    static int time = 0;
    const int dt = static_cast<int>(luaL_checkinteger(L, 2));
    time += dt;
    test_support::runActorFrame(LuaIntf::CppObject::fetch<engine::Actor>(L, 1), time, dt);
    return 0;
}

const RowCall kRowCalls[] = {
    {"oxy.Actor:roundPosition", "(10.4, 5.6) becomes (10.8, 6.2)", R"(
        local a = oxy.Actor():setPosition(10.4, 5.6):roundPosition()
        assert(near(a:getX(), 10.8) and near(a:getY(), 6.2), a:getX() .. ", " .. a:getY())
        local b = oxy.Actor():setX(10.25):roundPosition()
        assert(near(b:getX(), 10.5), b:getX())
        b:roundPosition()
        assert(near(b:getX(), 11), b:getX())
        local c = oxy.Actor():setX(-10.25):roundPosition()
        assert(near(c:getX(), -10.5), "a negative anchor point moves back: " .. c:getX())
        local d = oxy.Actor():setSize(3, 0):setAnchor(0.5, 0):setX(10):roundPosition()
        assert(near(d:getX(), 10.5), "the anchor point 11.5 counts: " .. d:getX())
    )"},
    {"oxy.Actor:isAbsEnabled", "an actor that never had setEnabled or setObj reads true whatever its parents", R"(
        local parent, plain, marked = oxy.Actor(), oxy.Actor(), oxy.Actor()
        parent:setParent(stage); plain:setParent(parent); marked:setParent(parent); marked:setObj(1)
        parent:setEnabled(false)
        assert(plain:isAbsEnabled() == true, "plain")
        assert(marked:isAbsEnabled() == false, "an actor with setObj follows its parent")
    )"},
    {"oxy.Actor:isAbsEnabled", "an actor that disabled itself off the stage reads true until it is put under the stage", R"(
        local off = oxy.Actor():setEnabled(false)
        assert(off:isAbsEnabled() == true, "off the stage")
        off:setParent(stage)
        assert(off:isAbsEnabled() == false, "under the stage")
        off:setParent(nil)
        assert(off:isAbsEnabled() == false, "out of the tree it keeps its last answer")
    )"},
    {"oxy.Actor:addOnChangeAbsEnabled", "an actor that never had setEnabled or setObj never gets it", R"(
        local parent, plain, marked = oxy.Actor(), oxy.Actor(), oxy.Actor()
        parent:setParent(stage); plain:setParent(parent); marked:setParent(parent); marked:setObj(1)
        local heard = {}
        plain:addOnChangeAbsEnabled(function() heard[#heard + 1] = "plain" end)
        marked:addOnChangeAbsEnabled(function() heard[#heard + 1] = "marked" end)
        parent:setEnabled(false)
        assert(table.concat(heard, ",") == "marked", table.concat(heard, ","))
    )"},
    {"oxy.Actor:addOnChangeEnabled", "setEnabled changed the actor's own state (on the stage or off it)", R"(
        for _, parent in ipairs({false, true}) do
            local a = oxy.Actor()
            if parent then a:setParent(stage) end
            local heard = {}
            a:addOnChangeEnabled(function(_, e) heard[#heard + 1] = "own " .. e:getType() end)
            a:addOnChangeAbsEnabled(function() heard[#heard + 1] = "abs" end)
            a:setEnabled(false)
            local want = parent and "own 1313165132,abs" or "own 1313165132"
            assert(table.concat(heard, ",") == want, table.concat(heard, ","))
        end
    )"},
    {"oxy.Actor:setEnabled", "when the actor's own state changes it gets addOnChangeEnabled", R"(
        local a, calls = oxy.Actor(), 0
        a:addOnChangeEnabled(function() calls = calls + 1 end)
        a:setEnabled(true); a:setEnabled(false); a:setEnabled(false); a:setEnabled(true)
        assert(calls == 2, calls)
    )"},
    {"oxy.Actor:removeTweensByName", "leave the actor at once, so getTween no longer finds them", R"(
        for _, onStage in ipairs({false, true}) do
            local a = oxy.Actor()
            if onStage then a:setParent(stage) end
            a:addTween(oxy.Actor.TweenX(10):setName("slide"))
            a:removeTweensByName("slide", true)
            assert(a:getX() == 10 and a:getTween("slide") == nil, tostring(onStage))
        end
    )"},
    {"oxy.Actor:removeTweensByName", "a tween that loops for ever (setLoops 0 or -1) is not ended by it and stays", R"(
        local a = oxy.Actor()
        a:addTween(oxy.Actor.TweenX(10):setName("spin"):setLoops(-1))
        a:addTween(oxy.Actor.TweenY(10):setName("spin"):setLoops(0))
        a:removeTweensByName("spin", true)
        local t = a:getTween("spin")
        assert(t and not t:isDone())
    )"},
    {"oxy.ShaderBasePre:addTween", "\"addTween: this tween animates an Actor, not this tween holder\"", R"(
        local ok, message = pcall(function() oxy.ShaderBasePre():addTween(oxy.Actor.TweenX(1)) end)
        assert(not ok and message:find("addTween: this tween animates an Actor, not this tween holder", 1, true),
               tostring(message))
        oxy.ShaderBasePre():addTween(oxy.Actor.TweenDummy())
    )"},
    {"oxy.Color:getRGBA", "`oxy.Color(0x0000FFFF)`, gives 0xFFFF0000", R"(
        assert(oxy.Color(0x0000FFFF):getRGBA() == 0xFFFF0000)
        assert(oxy.Color("red"):getRGBA() == 0xFF0000FF)
        local c = oxy.Color(0x11223344)
        assert(c:getRGBA() == 0x44332211, string.format("%x", c:getRGBA()))
        assert(oxy.Color(c:getRGBA()) ~= c, "read back through the constructor it is another colour")
    )"},
    {"oxy.Color:setRGBA", "`setRGBA(0xFFFF0000)` is opaque blue", R"(
        assert(oxy.Color():setRGBA(0xFFFF0000) == oxy.Color(0x0000FFFF))
        local c = oxy.Color(0x11223344)
        assert(oxy.Color():setRGBA(c:getRGBA()) == c)
    )"},
    {"oxy.TouchEvent:getPosition", "x, y in the space of the event's target (the actor the pointer hit)", R"(
        local box = oxy.Actor():setSize(100, 100):setPosition(200, 100):setScale(2)
        box:setParent(stage)
        local got
        box:addOnTouchDown(function(_, e)
            local x, y = e:getPosition()
            local sx, sy = e:getTarget():local2actor(x, y)
            got = {x, y, sx, sy}
        end)
        local onStage
        stage:addEvent(oxy.TouchEvent.TOUCH_DOWN, function(_, e) onStage = {e:getLocalPosition()} end)
        touch(oxy.TouchEvent.TOUCH_DOWN, 260, 140)
        assert(got, "the actor was hit")
        assert(near(got[1], 30) and near(got[2], 20), got[1] .. ", " .. got[2])
        assert(near(got[3], 260) and near(got[4], 140), "local2actor: " .. got[3] .. ", " .. got[4])
        assert(near(onStage[1], 260) and near(onStage[2], 140), "on the stage: " .. onStage[1] .. ", " .. onStage[2])
    )"},
    {"oxy.KeyEvent", "each getter raises \"key event without its SDL event\" on an event sent by a script", R"(
        local message
        stage:addOnKeyDown(function(_, e)
            local ok
            ok, message = pcall(e.getScanCode, e)
        end)
        stage:dispatchEvent(0x44454B0A)
        assert(message and message:find("key event without its SDL event", 1, true), tostring(message))
    )"},
    {"oxy.Tween:setDuration", "2.5 gives 3, -50 gives -49", R"(
        for _, case in ipairs({{2.5, 3}, {-50, -49}, {0, 0}, {2.4, 2}, {-0.7, 0}}) do
            local got = oxy.Tween():setDuration(case[1]):getDuration()
            assert(got == case[2], case[1] .. " gives " .. got)
        end
    )"},
    {"oxy.Tween:setDuration", "a tween of 0 ms or less ends at its first step, at its end value", R"(
        for _, ms in ipairs({0, -50}) do
            local a = oxy.Actor()
            local t = oxy.Actor.TweenX(40):setDuration(ms)
            a:addTween(t)
            step(a, 1)
            assert(t:isDone() and a:getX() == 40, ms .. ": x " .. a:getX())
        end
    )"},
    {"oxy.AnimFrame:getParentClipped", "\"getParentClipped: the frame has no animation\" for a frame not taken from an `oxy.ResAnim`", R"(
        local ok, message = pcall(function()
            return oxy.AnimFrame():setSize(20, 20):getParentClipped(0, 0, 1, 1, oxy.RectF():set(5, 5, 10, 10))
        end)
        assert(not ok and message:find("getParentClipped: the frame has no animation", 1, true), tostring(message))
    )"},
};

class LuaApiRowCalls : public testing::TestWithParam<RowCall> {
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

TEST_P(LuaApiRowCalls, TheRowSaysWhatTheCallGives) {
    const RowCall& row = GetParam();
    const std::string text = rowText(row.name);
    ASSERT_NE(text, "") << "docs/lua-api.md has no row of " << row.name;
    EXPECT_NE(text.find(row.says), std::string::npos) << "the row of " << row.name << " no longer says: " << row.says
                                                      << "\nit says: " << text;

    luaUnit::LuaContext world(true);
    world.init(luaUnit::kMainWorldMask, registry);
    lua_State* L = world.state();
    lua_register(L, "touch", &touchStage);
    lua_register(L, "step", &stepActor);
    const std::string prelude = R"(
        stage = oxy.getStage()
        function near(a, b) return math.abs(a - b) < 1e-4 end
    )";
    ASSERT_EQ(luaL_dostring(L, prelude.c_str()), LUA_OK) << lua_tostring(L, -1);
    EXPECT_EQ(luaL_dostring(L, row.script), LUA_OK)
        << "the row of " << row.name << " says: " << row.says << "\nthe terminal: " << lua_tostring(L, -1);
}

// "oxy_Actor_roundPosition_0": the row's name, then the case's place.
std::string caseName(const testing::TestParamInfo<RowCall>& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Rows, LuaApiRowCalls, testing::ValuesIn(kRowCalls), caseName);

}  // namespace
