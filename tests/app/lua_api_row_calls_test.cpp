// Rows of docs/lua-api.md held to what their calls give: each case names a
// row, a text its "Call → result" or "Errors" cell says, and a chunk that
// makes the call in a main world as the host makes it and fails unless the
// call gives what the row says. These are the rows whose behaviour sets a
// trap a reader would not guess (a value read back changed, an error that is
// a result, an order that is not the declared one).
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

#include "app/all_bindings.h"
#include "bundle/run_state.h"
#include "engine/core/core_state.h"
#include "engine/res/res_font.h"
#include "engine/res/resources.h"
#include "engine/res/system_resources.h"
#include "engine/scene/stage.h"
#include "engine/scene/touch_event.h"
#include "lua/kit/lua_kit.h"
#include "lua/core/world_memory.h"
#include "lua/world/lua_class_registry.h"
#include "lua/world/lua_context.h"
#include "lua_api_table.h"
#include "tests/lua/sram/sram_test_kit.h"
#include "tests/support/actor_frame.h"
#include "tests/support/display_required.h"
#include "tests/support/gl/std_material_fixture.h"
#include "tests/support/lua_script_test.h"

namespace {

// Holds three string literals and nothing else, so both tables can be written as brace lists and
// gtest can copy an entry cheaply. The first two fields tie a case to the page and the third ties
// it to the behaviour, so an entry fails when either side moves. Both suites below share the type,
// and with it expectRowSays, PrintTo and caseName. None of the fields may be null: name is
// dereferenced to see whether it is empty, and the other two are handed on as C strings.
struct RowCall {
    // The row's name, or "" for the page's text outside the rows.
    const char* name;
    // A text of the row's call or errors cell (of the page for "").
    const char* says;
    // Lua run in a fresh main world; an error fails the case.
    const char* check;
};

// touch(type, x, y): a pointer event at a point of the stage, routed by the
// stage to the actor under it as the engine's pointer input is.
int touchStage(lua_State* L) {
    // The three arguments are checked as they are read, so a wrong or absent one raises a Lua
    // error before the stage sees an event. x and y are narrowed to float, which is why the check
    // compares with near. For touch(type, 260, 140) and a box at (200, 100) scaled by 2, the
    // handler is expected to read (260 - 200) / 2 = 30 and (140 - 100) / 2 = 20.
    engine::TouchEvent event(static_cast<int>(luaL_checkinteger(L, 1)), true,
                             engine::Vector2(float(luaL_checknumber(L, 2)), float(luaL_checknumber(L, 3))));
    // This is the stage that SetUp installed for the case, the same one the chunk parents its
    // actors to through its global of that name. An actor off the stage cannot be reached by this
    // helper.
    engine::spStage stage = engine::Stage::instance();
    // The event is a local of this function, so it lives only as long as the dispatch. A handler
    // in a check has to copy out what it wants to look at, as the getPosition case does by storing
    // plain numbers in its own tables, and not keep the event for later.
    stage->handleEvent(&event);
    // Nothing comes back to Lua. A check learns of the hit through the handlers it added, which
    // have run by the time the call returns, so it must assert that they were called at all
    // (`assert(got, ...)`) before it reads what they noted.
    return 0;
}

// step(actor, ms): one update of the actor's tree, ms long.
int stepActor(lua_State* L) {
    // One clock serves every call in the process and is not set back between cases, so the time an
    // actor sees keeps rising from one case to the next. Checks may therefore count on the length
    // of their steps but not on an absolute time. As an int of milliseconds it has room for some
    // 24 days of added steps.
    static int time = 0;
    // Read before the clock is touched, so a call with a missing or non-integer length raises its
    // error and leaves the time as it was.
    const int dt = static_cast<int>(luaL_checkinteger(L, 2));
    // The clock moves before the frame runs, so the frame gets the time at its own end together
    // with its length. Two calls of step(a, 50) on a clock at 0 pass (50, 50) and then (100, 50),
    // which is how the TweenYMod case sees its 100 ms tween halfway at 25 and then finished at 50.
    time += dt;
    // The frame is driven on the actor that was passed, not on the stage, so an actor without a
    // parent can be stepped too. The tween and particle checks rely on that: they make an actor,
    // never attach it, and step it directly.
    test_support::runActorFrame(LuaIntf::CppObject::fetch<engine::Actor>(L, 1), time, dt);
    // The effect is left on the actor. Checks read it back through getters such as getX, isDone or
    // getCount once the call has returned.
    return 0;
}

// nextWorldMemory(): oxy.memory as the next main world gets it, through
// the encoding the host keeps it in between two worlds.
int nextWorldMemory(lua_State* L) {
    // The encoding must be taken before the next line replaces oxy.memory, since afterwards the
    // values the chunk wrote can no longer be reached. It is held in a std::string outside the Lua
    // state, as plain bytes, so nothing but the encoding links the old table to the new one.
    const std::string kept = lua::core::keepWorldMemory(L);
    // Both halves work on the same Lua state, so the chunk goes on running and can look at the
    // outcome at once. What a value lost on the way shows here: credit = 1000 is expected back as
    // the float 1000.0, while lines = 128 is expected back as an integer.
    lua::core::installWorldMemory(L, kept);
    // The chunk must read oxy.memory afresh after this call, as the check does. A reference to the
    // table taken earlier could still show the values as they were first written.
    return 0;
}

// postedRunData(): the data of the switch a script requested with oxy.Run,
// as the next configuration's scriptPar holds it; the request is dropped.
int postedRunData(lua_State* L) {
    // RunState is a process-wide singleton and not part of the Lua world, so a request posted by a
    // chunk outlives that chunk's world. Neither fixture resets it, which makes this function the
    // one place here where it is emptied.
    vek::RunState& state = vek::RunState::instance();
    // The length is passed explicitly because the encoded data is binary and may hold zero bytes,
    // at which lua_pushstring would stop. Lua makes its own copy of the bytes, so the string on
    // the stack stays whole when the buffer is cleared next. Clearing first would push an empty
    // string.
    lua_pushlstring(L, state.runData.data(), state.runData.size());
    // The oxy.Run check loops over two values, 1000 and then 128, and reads the posted data after
    // each. Emptying the buffer between the rounds means that the second read can only find what
    // the second oxy.Run call put there.
    state.runData.clear();
    // The script's name goes together with its data. Were only one of them dropped, half a request
    // would stay in the singleton and be seen by whatever case next looks at it in this process.
    state.setMainScriptName("");
    // The one result is the encoded string itself, still undecoded. The check hands it to
    // oxy.utils.serialFromStr, so the number's type is judged after the same trip the data makes
    // between two configurations.
    return 1;
}

// Each entry becomes a test of its own, and a row may have several. The quoted text is matched
// byte for byte, with its backticks, quotes and line breaks, so rewording the page means changing
// the entry with it. The position in the table is part of the test's name, so an entry put in the
// middle renames those after it. Use R"lua( ... )lua" for a chunk that holds a closing parenthesis
// followed by a double quote, as in "a rate streams without start()", because that pair would end
// a plain R"( literal early.
const RowCall kRowCalls[] = {
    // Actors, events, tweens and frames: the traps of their rows.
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
    // The depth bound: chain(n) is n actors, each the child of the one before.
    {"oxy.Actor", "A tree of actors has at most 512 levels, the stage (or the topmost actor of a tree off the stage) being the first", R"(
        local function chain(n) local top = oxy.Actor() local b = top for i = 2, n do b = oxy.Actor():setParent(b) end return top, b end
        local top, bottom = chain(512)
        expect_error(function() oxy.Actor():setParent(bottom) end, "deeper than 512 levels")
        expect_error(function() top:setParent(stage) end, "deeper than 512 levels")
        top:getFirstChild():setParent(stage)
        expect_error(function() oxy.Actor():setParent(bottom) end, "deeper than 512 levels")
    )"},
    {"oxy.Actor:setParent", "(d + h past 512) raises \"setParent: the actor tree would be deeper than 512 levels\"", R"(
        local function chain(n) local top = oxy.Actor() local b = top for i = 2, n do b = oxy.Actor():setParent(b) end return top, b end
        local _, parent = chain(300)
        local fits, over = chain(212), chain(213)
        fits:setParent(parent)
        fits:setParent(nil)
        expect_error(function() over:setParent(parent) end, "setParent: the actor tree would be deeper than 512 levels")
        assert(over:getParent() == nil and parent:getFirstChild() == nil, "a refused call changes nothing")
    )"},
    {"oxy.SlidingActor:setContent", "two levels below the sliding actor", R"(
        local function chain(n) local top = oxy.Actor() local b = top for i = 2, n do b = oxy.Actor():setParent(b) end return top, b end
        local _, bottom = chain(509)
        local view = oxy.SlidingActor():setParent(bottom):setContent(oxy.Actor():setName("kept"))
        expect_error(function() view:setContent(chain(2)) end, "setContent: the actor tree would be deeper than 512 levels")
        assert(view:getContent():getName() == "kept")
    )"},
    {"oxy.ScrollViewActor:setContent", "the content lies two levels below the view", R"(
        local function chain(n) local top = oxy.Actor() local b = top for i = 2, n do b = oxy.Actor():setParent(b) end return top, b end
        local view = oxy.ScrollViewActor():setName("view"):setContent(oxy.Actor():setName("kept"))
        assert(view:getContent():getParent():getParent():getName() == "view")
        local top, bottom = chain(509)
        view:setParent(bottom)
        expect_error(function() view:setContent(chain(2)) end, "setContent: the actor tree would be deeper than 512 levels")
        assert(view:getContent():getName() == "kept")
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
        -- Inside a queue too, which runs its children on its own client.
        ok, message = pcall(function()
            oxy.ShaderBasePre():addTween(oxy.TweenQueue(oxy.Actor.TweenDummy(), oxy.Actor.TweenX(1)))
        end)
        assert(not ok and message:find("addTween: this tween animates an Actor, not this tween holder", 1, true),
               tostring(message))
        oxy.ShaderBasePre():addTween(oxy.Actor.TweenDummy())
        oxy.ShaderBasePre():addTween(oxy.TweenQueue(oxy.Actor.TweenDummy()))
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
    {"oxy.Actor.TweenYMod", "a target outside [low, high] ends at the wrapped target (`TweenYMod(250, 0, 100)` from 0 ends at 50, halfway it is at 25)", R"(
        local a = oxy.Actor()
        a:addTween(oxy.Actor.TweenYMod(250, 0, 100):setDuration(100))
        step(a, 50)
        assert(near(a:getY(), 25), "halfway " .. a:getY())
        step(a, 50)
        assert(near(a:getY(), 50), "at the end " .. a:getY())
    )"},
    {"oxy.Actor.TweenXMod", "`TweenXMod(-30, 0, 100)` ends at 70; high itself is kept (a target of 100 ends at 100, and so does one of -100)", R"(
        for _, case in ipairs({{250, 50}, {-30, 70}, {100, 100}, {-100, 100}, {40, 40}}) do
            local a = oxy.Actor()
            a:addTween(oxy.Actor.TweenXMod(case[1], 0, 100):setDuration(100))
            local seen = {}
            for i = 1, 10 do
                step(a, 10)
                assert(a:getX() >= 0 and a:getX() <= 100, case[1] .. ": " .. a:getX() .. " left the range")
            end
            assert(near(a:getX(), case[2]), case[1] .. " ends at " .. a:getX())
        end
    )"},
    {"oxy.Particles:setSpread", "the whole cone's width, around the direction: each particle starts at an angle drawn from direction − radians/2 to direction + radians/2", R"(
        local low, high = math.huge, -math.huge
        local ps = oxy.Particles(nil, 2000):setSpeed(100):setDirection(0.5):setSpread(1)
        ps:setOnInitParticle(function(_, p)
            local angle = math.atan(p.velocity_y, p.velocity_x)
            low, high = math.min(low, angle), math.max(high, angle)
        end)
        ps:emit(2000)
        assert(low >= -1e-4 and high <= 1 + 1e-4, "beyond the cone: " .. low .. " to " .. high)
        assert(low < 0.05 and high > 0.95, "not the whole cone: " .. low .. " to " .. high)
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
    // Particles: what setAnimFrameStart keeps, the colours of an argument
    // list, and emitting, pausing and stopping.
    {"oxy.Particles:setAnimFrameStart", "`setAnimFrameStart(2)` reads back 2, 2.9999",
     "local lo, hi = oxy.Particles(nil, 4):setAnimFrameStart(2):getAnimFrameStart()\n"
     "assert(lo == 2 and math.abs(hi - 2.9999) < 1e-4, hi)"},
    {"oxy.Particles:getAnimFrameStart", "pass `math.floor` of the second",
     "local ps = oxy.Particles(nil, 4):setAnimFrameStart(2, 4)\n"
     "local lo, hi = ps:getAnimFrameStart()\n"
     "local lo2, hi2 = ps:setAnimFrameStart(lo, math.floor(hi)):getAnimFrameStart()\n"
     "assert(lo2 == lo and hi2 == hi, hi2)"},
    {"oxy.Particles:setColors", "`setColors(\"red\", \"blue\")` raises \"expected 4 color components\"",
     "local ps = oxy.Particles(nil, 4)\n"
     "expect_error(function() ps:setColors('red', 'blue') end, 'expected 4 color components')\n"
     "assert(#ps:setColors({'red', 'blue'}):getColors() == 2)\n"
     "assert(#ps:setColors('red'):getColors() == 1)\n"
     "assert(#ps:setColors(1, 0, 0, 1, 0, 0, 1, 1):getColors() == 2)"},
    {"oxy.Particles", "Its colours are one entry, opaque black (`getColors()` gives {`oxy.Color(0x000000FF)`}), until `setColors`",
     "local colors = oxy.Particles(nil, 4):getColors()\n"
     "assert(#colors == 1 and colors[1] == oxy.Color(0x000000FF) and colors[1]:getRGBA() == 0xFF000000)"},
    {"oxy.Particles", "A new emitter is emitting already, without `start()` (`isActive()` is true), at the rate 0", R"lua(
        local made = oxy.Particles(nil, 16):setParticleLifetime(10)
        assert(made:isActive() and not made:isStopped() and not made:isPaused(), "emitting from its making")
        step(made, 500)
        assert(made:getCount() == 0, "the rate 0 sends out nothing")
        made:setEmissionRate(10)
        step(made, 500)
        assert(made:getCount() > 0, "a rate streams without start()")
        assert(oxy.Particles(nil, 16):emit(3):getCount() == 3, "a burst at once")
    )lua"},
    {"oxy.Particles", "for one that waits for `start()`, stop it when it is made (`oxy.Particles(image, 64):stop()`)", R"lua(
        local waiting = oxy.Particles(nil, 64):stop():setParticleLifetime(10):setEmissionRate(10)
        step(waiting, 500)
        assert(not waiting:isActive() and waiting:getCount() == 0, "stopped when made, it waits")
        assert(waiting:emit(3):getCount() == 0, "no burst either")
        waiting:start()
        step(waiting, 500)
        assert(waiting:isActive() and waiting:getCount() > 0, "start sets it going")
    )lua"},
    {"oxy.Particles:setEmissionArea", "\"none\", \"uniform\", \"normal\", \"ellipse\", \"borderellipse\", \"borderrectangle\"", R"(
        local P = oxy.Particles
        local ids = {none = P.DISTRIBUTION_NONE, uniform = P.DISTRIBUTION_UNIFORM, normal = P.DISTRIBUTION_NORMAL,
                     ellipse = P.DISTRIBUTION_ELLIPSE, borderellipse = P.DISTRIBUTION_BORDER_ELLIPSE,
                     borderrectangle = P.DISTRIBUTION_BORDER_RECTANGLE}
        local ps = P(nil, 4)
        for name, id in pairs(ids) do
            assert(ps:setEmissionArea(name, 1, 2, 0) == ps and ps:getEmissionArea() == id, name)
        end
        expect_error(function() ps:setEmissionArea("Ellipse", 1, 2, 0) end, "unknown distribution name")
        expect_error(function() ps:setEmissionArea("border_ellipse", 1, 2, 0) end, "unknown distribution name")
        expect_error(function() ps:setEmissionArea(6, 1, 2, 0) end, "unknown distribution id")
    )"},
    {"oxy.Particles:emit", "a paused or stopped emitter emits nothing",
     "local ps = oxy.Particles(nil, 4):setParticleLifetime(1)\n"
     "assert(ps:stop():emit(2):getCount() == 0)\n"
     "assert(ps:start():pause():emit(2):getCount() == 0)\n"
     "assert(ps:start():emit(2):getCount() == 2)"},
    {"oxy.Particles:isPaused", "true after `pause()` of an emitting emitter",
     "local ps = oxy.Particles(nil, 4)\n"
     "assert(ps:start():pause():isPaused() and not ps:isStopped())\n"
     "assert(not ps:setEmitterLifetime(5):isPaused() and ps:isStopped())"},
    {"oxy.Particles:isStopped", "after `stop()`",
     "local ps = oxy.Particles(nil, 4)\n"
     "assert(ps:stop():isStopped() and not ps:isPaused())\n"
     "assert(ps:pause():isStopped(), 'a pause keeps a stopped emitter stopped')\n"
     "assert(ps:start():pause():reset():isStopped())"},
    // Accounting: setting14 read times 10000, and the names of event kinds.
    {"sram.setting14", "writing back what was read multiplies it by 10000 (`sram.setting14 = 5` reads back 50000); to set a value v that reads back as v, assign `v // 10000`",
     // This world has no accounting memory to keep a value: the sram
     // scripts' world writes and reads it (tests/lua/sram/scripts/settings.lua).
     "assert(math.type(sram.setting14) == 'integer' and sram.setting14 % 10000 == 0)"},
    {"sram.logEventName", "\"\" (the empty text, not nil) for any other kind",
     "for _, kind in ipairs({99999, 67, -1}) do assert(sram.logEventName(kind) == '', kind) end\n"
     "assert(sram.logEventName(0) == nil)"},
    // The credit's sources and the ceiling, on a memory as at a first
    // start; memory_test sets the balances and the restriction switch.
    {"sram.canCreditInc", "with credit and no bonus balance `canCreditInc(n, sram.CreditFrom.bonus)` is true and `incCredit(n, sram.CreditFrom.bonus)` false", R"(
        local F = sram.CreditFrom
        assert(sram.incCredit(50, F.key))
        assert(sram.canCreditInc(10, F.bonus) == true)
        assert(sram.incCredit(10, F.bonus) == false and sram.getCredit() == 50)
        assert(sram.canCreditInc(5, F.bank) == true and sram.incCredit(5, F.bank) == false)
        assert(sram.canCreditInc(0x6FFFFFFF - 50, F.key) == true)
        assert(sram.canCreditInc(0x6FFFFFFF - 49, F.key) == false)
        assert(sram.incCredit(0x6FFFFFFF - 49, F.key) == false and sram.getCredit() == 50)
    )"},
    {"", "| bonus | only while the credit is 0 or a bonus balance remains | only the whole credit, and only while a bonus balance remains | always while the restriction switch is on |", R"(
        local F = sram.CreditFrom
        -- Each source's answers, as the page's table gives them: paying 10
        -- in and 10 out of a credit of 100 with no bonus balance, with a
        -- bonus balance of 20, and with the restriction switch on.
        local rules = {
            bank = "-- -- --", win = "y- y- y-", bet = "-y -y -y",
            hopper = "-y -- -y", print_ticket = "-y -- -y",
            key = "yy -- --", computer = "yy -- --", jackpot = "yy -- --",
            server = "yy -- yy", login = "yy -- yy",
            bonus = "-- y- --",
        }
        for _, name in ipairs({"coin_a", "coin_b", "coin_c", "coin_d", "bill", "bill_ticket", "insurance"}) do
            rules[name] = "y- -- y-"
        end
        local function state(credit, bonus, restriction)
            memory_test.poke("credit", 17, 4, credit)
            memory_test.poke("credit", 25, 4, bonus)
            memory_test.poke("settings", 177, 2, restriction)
        end
        local states = {{100, 0, 0}, {100, 20, 0}, {100, 0, 1}}
        local named = 0
        for name, rule in pairs(rules) do
            named = named + 1
            local answers = {}
            for i, s in ipairs(states) do
                state(table.unpack(s))
                local paidIn = sram.incCredit(10, F[name])
                state(table.unpack(s))
                local paidOut = sram.decCredit(10, F[name])
                answers[i] = (paidIn and "y" or "-") .. (paidOut and "y" or "-")
            end
            local got = table.concat(answers, " ")
            assert(got == rule, name .. ": " .. got .. ", the page says " .. rule)
        end
        assert(named == 18, "every named source: " .. named)
        -- The bonus source's two exceptions: in with no credit, out of the whole credit.
        state(0, 0, 0)
        assert(sram.incCredit(40, F.bonus) and sram.getCredit() == 40 and sram.getBonus() == 40)
        state(100, 20, 0)
        assert(sram.decCredit(100, F.bonus) and sram.getCredit() == 0)
        state(0, 0, 1)
        assert(not sram.incCredit(40, F.bonus))
        state(0, 0, 0)
    )"},
    {"sram.getCounters", "a bet adds to meter_left_bet and a win to meter_left_win", R"(
        local F = sram.CreditFrom
        assert(sram.incCredit(100, F.bill))
        local admin, owner, lifetime, counters = sram.statAdmin(), sram.statOwner(), sram.getMeters(), sram.getCounters()
        assert(admin.total_in.v == 100 and lifetime.eeprom_in == 100)
        assert(sram.decCredit(10, F.bet) and sram.incCredit(20, F.win))
        -- No report moves for a bet or a win but the pulses still to go.
        for _, report in ipairs({{admin, sram.statAdmin()}, {owner, sram.statOwner()}}) do
            for name, meter in pairs(report[2]) do
                if name ~= "credit" then
                    assert(meter.v == report[1][name].v, name .. " moved")
                end
            end
        end
        for name, value in pairs(sram.getMeters()) do assert(value == lifetime[name], name .. " moved") end
        local now = sram.getCounters()
        for name, value in pairs(now) do
            local moved = value - counters[name]
            local want = name == "meter_left_bet" and 10 or name == "meter_left_win" and 20 or 0
            assert(moved == want, name .. " moved by " .. moved)
        end
    )"},
    {"sram.getMeters", "each field an integer (`sram.getMeters().eeprom_in`), not a `{v = …}` table as the fields of `statAdmin` and `statOwner` are", R"(
        assert(sram.incCredit(30, sram.CreditFrom.bill))
        local meters, named = sram.getMeters(), 0
        for name, value in pairs(meters) do
            named = named + 1
            assert(math.type(value) == "integer", name .. " is " .. type(value))
        end
        assert(named == 6 and meters.eeprom_in == 30, named)
        for _, report in ipairs({sram.statAdmin(), sram.statOwner()}) do
            assert(type(report.total_in) == "table" and report.total_in.v == 30)
        end
    )"},
    {"", "no bets or wins", "local m = sram.statAdmin()\n"
     "for name in pairs(m) do assert(not name:find('bet') and not name:find('win'), name) end\n"
     "assert(m.total_in and m.total_out)"},
    // Which source moves which meter: each booking on a credit of 100 and
    // no bonus balance (the bonus source's on the credit and bonus balance
    // it needs), and the names of the meters that moved.
    {"", "hand_in by key in (the attendant's key), coin_a by coin_a, coin_b by coin_b, bill_accept by bill, ticket_accept by bill_ticket, remote_in by computer in, bonus_in by bonus in, insurance_in by insurance, jackpot_in by jackpot in; hand_out by key out, hopper_out by hopper, ticket_out by print_ticket, remote_out by computer out, bonus_out and bonus_out_lose by bonus out (the part the bonus balance covered, and the rest)", R"lua(
        local F = sram.CreditFrom
        local balances = {credit = true, bank = true, bonus = true, insurance = true}
        local function moved(credit, bonus, book)
            memory_test.poke("credit", 17, 4, credit)
            memory_test.poke("credit", 25, 4, bonus)
            local before = sram.statAdmin()
            assert(book(), "the booking is taken")
            local names = {}
            for name, meter in pairs(sram.statAdmin()) do
                if not balances[name] and (meter.v ~= before[name].v or meter.c ~= before[name].c) then
                    names[#names + 1] = name
                end
            end
            table.sort(names)
            return table.concat(names, " ")
        end
        local function paidIn(from) return function() return sram.incCredit(10, F[from]) end end
        local function paidOut(from) return function() return sram.decCredit(10, F[from]) end end
        local cases = {
            {"key in", 100, 0, paidIn("key"), "hand_in total_in"},
            {"coin_a", 100, 0, paidIn("coin_a"), "coin_a total_in"},
            {"coin_b", 100, 0, paidIn("coin_b"), "coin_b total_in"},
            {"bill", 100, 0, paidIn("bill"), "bill_accept total_in"},
            {"bill_ticket", 100, 0, paidIn("bill_ticket"), "ticket_accept total_in"},
            {"computer in", 100, 0, paidIn("computer"), "remote_in total_in"},
            {"bonus in", 0, 0, paidIn("bonus"), "bonus_in total_in"},
            {"insurance", 100, 0, paidIn("insurance"), "insurance_in"},
            {"jackpot in", 100, 0, paidIn("jackpot"), "jackpot_in"},
            {"key out", 100, 0, paidOut("key"), "hand_out total_out"},
            {"hopper", 100, 0, paidOut("hopper"), "hopper_out total_out"},
            {"print_ticket", 100, 0, paidOut("print_ticket"), "ticket_out total_out"},
            {"computer out", 100, 0, paidOut("computer"), "remote_out total_out"},
            {"bonus out", 100, 20, function() return sram.decCredit(100, F.bonus) end, "bonus_out bonus_out_lose total_out"},
            {"win", 100, 0, paidIn("win"), ""},
            {"bet", 100, 0, paidOut("bet"), ""},
            {"jackpot out", 100, 0, paidOut("jackpot"), ""},
            {"coin_c", 100, 0, paidIn("coin_c"), ""},
            {"coin_d", 100, 0, paidIn("coin_d"), ""},
            {"server in", 100, 0, paidIn("server"), ""},
            {"server out", 100, 0, paidOut("server"), ""},
            {"login in", 100, 0, paidIn("login"), ""},
            {"login out", 100, 0, paidOut("login"), ""},
        }
        for _, c in ipairs(cases) do
            local got = moved(c[2], c[3], c[4])
            assert(got == c[5], c[1] .. " moved '" .. got .. "', the row says '" .. c[5] .. "'")
        end
        local m = sram.statAdmin()
        assert(m.hand_in.v == 10 and m.hand_out.v == 10 and m.bonus_out.v == 20 and m.bonus_out_lose.v == 80)
    )lua"},
    {"", "coin_a, coin_b, bill_accept (the bills), ticket_accept and hopper_out also have a count c. total_in is hand_in + coin_a + coin_b + bill_accept + ticket_accept + remote_in + bonus_in, total_out is hand_out + hopper_out + ticket_out + remote_out + bonus_out + bonus_out_lose (jackpots and insurance are in neither). coins_dropped (with c), internet_in, jackpot_out and start_credit, which nothing moves; clear_count (t the time of the last clearing), last_total_in and last_total_out", R"lua(
        local F = sram.CreditFrom
        for _, from in ipairs({"key", "coin_a", "coin_b", "bill", "bill_ticket", "computer", "jackpot", "insurance"}) do
            assert(sram.incCredit(100, F[from]), from)
        end
        for _, from in ipairs({"key", "hopper", "print_ticket", "computer"}) do
            assert(sram.decCredit(10, F[from]), from)
        end
        local m = sram.statAdmin()
        -- Every name, with the fields it has.
        local fields = {}
        for name, meter in pairs(m) do
            local has = {}
            for field in pairs(meter) do has[#has + 1] = field end
            table.sort(has)
            fields[#fields + 1] = name .. ":" .. table.concat(has)
        end
        table.sort(fields)
        local want = {"credit:v", "bank:v", "bonus:v", "insurance:v", "hand_in:v", "coin_a:cv", "coin_b:cv",
                      "bill_accept:cv", "ticket_accept:cv", "remote_in:v", "bonus_in:v", "total_in:v", "jackpot_in:v",
                      "coins_dropped:cv", "insurance_in:v", "internet_in:v", "hand_out:v", "hopper_out:cv",
                      "ticket_out:v", "remote_out:v", "bonus_out:v", "bonus_out_lose:v", "total_out:v",
                      "jackpot_out:v", "start_credit:v", "clear_count:tv", "last_total_in:v", "last_total_out:v"}
        table.sort(want)
        assert(table.concat(fields, " ") == table.concat(want, " "), table.concat(fields, " "))
        assert(m.coin_a.c == 1 and m.bill_accept.c == 1 and m.ticket_accept.c == 1 and m.hopper_out.c == 1)
        assert(m.total_in.v == 600, "key, coins, bills, tickets and computer, not jackpot or insurance: " .. m.total_in.v)
        assert(m.total_out.v == 40, m.total_out.v)
        for _, name in ipairs({"coins_dropped", "internet_in", "jackpot_out", "start_credit"}) do
            assert(m[name].v == 0, name)
        end
        local cleared = m.clear_count.v
        sram.statAdminClear()
        local after = sram.statAdmin()
        assert(after.clear_count.v == cleared + 1 and after.last_total_in.v == 600 and after.last_total_out.v == 40)
        assert(after.hand_in.v == 0 and after.total_in.v == 0 and after.credit.v == m.credit.v)
    )lua"},
    // JSON.
    {"oxy.utils.toJSON", "`toJSON({1, 2})` is `{\"1\":1,\"2\":2}`",
     "assert(oxy.utils.toJSON({1, 2}) == '{\"1\":1,\"2\":2}')"},
    {"oxy.utils.toJSON", "`toJSON({f = print})` is `{\"f\":null}`",
     "assert(oxy.utils.toJSON({f = print}) == '{\"f\":null}')\n"
     "expect_error(function() oxy.utils.toJSON({print}) end, 'serialize: structure contains unsupported data types')\n"
     "expect_error(function() oxy.utils.toJSON({[{}] = 1}) end, 'objects or arrays are not supported in the json index')"},
    {"oxy.utils.fromJSON", "nil, \"json parse error pos=N\"",
     "local value, why = oxy.utils.fromJSON('{bad')\n"
     "assert(value == nil and why == 'json parse error pos=1', why)\n"
     "assert(#oxy.utils.fromJSON('{\"1\":10,\"2\":20}') == 2)"},
    {"oxy.utils.fromJSON", "a member's name keeps every byte, a zero byte from `\\u0000` too",
     "local t = oxy.utils.fromJSON('{\"a\\\\u0000x\":1,\"a\\\\u0000y\":2}')\n"
     "assert(t['a\\0x'] == 1 and t['a\\0y'] == 2 and t.a == nil)"},
    {"oxy.utils.fromJSON", "the text is read up to its first zero byte (`\"0\\0]\"` gives 0)",
     "assert(oxy.utils.fromJSON('0\\0]') == 0)"},
    {"oxy.utils.fromJSON", "(`10000000000000000999` is 1e19)",
     "assert(oxy.utils.fromJSON('10000000000000000999') == 1e19)"},
    {"oxy.utils.fromJSON", "(`9007199254740993`) raises \"fromJSON: the text holds an integer that a double cannot",
     "expect_error(function() oxy.utils.fromJSON('9007199254740993') end, 'fromJSON: the text holds an integer "
     "that a double cannot hold exactly (beyond 2^53 in magnitude); write it as a string, or with a fraction or an "
     "exponent to take its nearest double')"},
    {"oxy.utils.json_pretty", "malformed JSON gives nil, \"json parse error pos=N\"",
     "local pretty, why = oxy.utils.json_pretty('[1,')\n"
     "assert(pretty == nil and why == 'json parse error pos=3', why)\n"
     "assert(oxy.utils.json_pretty('[1]') == '[\\n    1\\n]')"},
    // The compact encoding: numbers by value, whichever way they cross.
    {"oxy.utils.serialToStr", "1000 comes back as 1000.0", R"(
        local function across(v) return oxy.utils.serialFromStr(oxy.utils.serialToStr(v)) end
        for _, case in ipairs({{1000, "float"}, {128, "integer"}, {150, "integer"}, {151, "float"}, {-25, "integer"},
                               {-26, "float"}, {0, "integer"}, {2.0, "integer"}, {2.5, "float"}, {1000.0, "float"}}) do
            local back = across(case[1])
            assert(back == case[1] and math.type(back) == case[2], case[1] .. " came back as " .. math.type(back))
        end
        assert(tostring(across(1000)) == "1000.0" and "credit " .. across(1000) == "credit 1000.0")
        assert(math.tointeger(across(1000)) == 1000 and math.type(math.tointeger(across(1000))) == "integer")
        assert(string.format("%d", across(1000)) == "1000" and math.tointeger(across(2.5)) == nil)
        assert(across((1 << 53) + 1) == 2^53, "beyond 2^53 rounded")
        local t = across({[1000] = 1000})
        local key = next(t)
        assert(math.type(key) == "integer" and math.type(t[1000]) == "float")
    )"},
    {"oxy.utils.serialFromStr", "of 128 it is 128",
     "assert(math.type(oxy.utils.serialFromStr(oxy.utils.serialToStr(1000))) == 'float')\n"
     "assert(math.type(oxy.utils.serialFromStr(oxy.utils.serialToStr(128))) == 'integer')"},
    {"oxy.memory", "`oxy.memory.credit = 1000` reads 1000.0 in the next world, 128 stays 128", R"(
        oxy.memory.credit = 1000
        oxy.memory.lines = 128
        nextWorldMemory()
        assert(math.type(oxy.memory.credit) == "float" and tostring(oxy.memory.credit) == "1000.0")
        assert(math.type(oxy.memory.lines) == "integer" and oxy.memory.lines == 128)
        assert(math.tointeger(oxy.memory.credit) == 1000)
    )"},
    {"oxy.Run", "`{win = 1000}` arrives as `{win = 1000.0}`, `{win = 128}` as `{win = 128}`", R"(
        for _, case in ipairs({{1000, "float"}, {128, "integer"}}) do
            oxy.Run("bonus")({win = case[1]})
            local data = oxy.utils.serialFromStr(postedRunData())
            assert(data.win == case[1] and math.type(data.win) == case[2], math.type(data.win))
            assert(math.type(math.tointeger(data.win)) == "integer")
        end
    )"},
    // Text fields: the markup's words (drawn and logged in the text
    // drawing test, which has a font).
    {"oxy.TextField:setHtmlText", "A colour is six hexadecimal digits RRGGBB, opaque (`c=\"FF0000\"`), or eight RRGGBBAA, also after `0x` (`c=\"ff000080\"`, `c=\"0xFF0000FF\"`)",
     "local f = oxy.TextField()\n"
     "assert(f:setHtmlText('<div c=\"#FF0000\">a</div>') == f and f:getText() == '<div c=\"#FF0000\">a</div>')"},
    {"oxy.TextField:setFontSize", "0, the default, draws the font at its own size",
     "local f = oxy.TextField()\n"
     "assert(f:getFontSize() == 0 and f:setFontSize(64) == f and f:getFontSize() == 64)"},
    {"oxy.ClipRectActor", "it clips from the start, `getClipping()` true, until `setClipping(false)`",
     "local clip = oxy.ClipRectActor()\n"
     "assert(clip:getClipping() == true and clip:setClipping(false):getClipping() == false)"},
    // SAS and flat memory.
    {"oxy.sas.get_exception_info", "raises \"bad argument #1 to 'get_exception_info' (code N (a code is taken as its "
                                   "low 8 bits) is beyond the exception table's codes 0 ... 155)\"",
     "expect_error(function() oxy.sas.get_exception_info(-1) end, \"bad argument #1 to 'get_exception_info' (code 255 "
     "(a code is taken as its low 8 bits) is beyond the exception table's codes 0 ... 155)\")\n"
     "assert(oxy.sas.get_exception_info(0x111).code == 0x11)"},
    {"oxy.sas.unpack_cmd", "a poll without fields, such as \"\\x01\\x1A\", send current credits, has none",
     "local poll = assert(oxy.sas.unpack_cmd('\\x01\\x1A'))\n"
     "assert(poll.type == 'long_poll' and poll.data == nil)\n"
     "local general = assert(oxy.sas.unpack_cmd('\\x81'))\n"
     "assert(general.type == 'general_poll' and general.address == 1 and general.data == nil)"},
    {"oxy.flat_memory.Storage:load", "No file yet (a first start) or an empty file: true, the image unchanged",
     "local storage = oxy.flat_memory.Storage('row_calls_first_load')\n"
     "local map = storage:create_Map()\n"
     "map.count = storage:create('uint8')\n"
     "map.count = 3\n"
     "assert(storage:load() == true and map.count == 3)"},
    {"oxy.flat_memory.ValueMap:__pairs", "in the order of the names",
     "local storage = oxy.flat_memory.Storage('row calls: pairs')\n"
     "local map = storage:create_Map()\n"
     "map.zebra = storage:create('uint8')\n"
     "map.apple = storage:create('uint8')\n"
     "map.mango = storage:create('uint8')\n"
     "local names = {}\n"
     "for name in pairs(map) do names[#names + 1] = name end\n"
     "assert(table.concat(names, ' ') == 'apple mango zebra', table.concat(names, ' '))"},
    {"oxy.flat_memory.ValueMap", "reading a name that is no field gives nil",
     "local storage = oxy.flat_memory.Storage('row calls: unknown field')\n"
     "local map = storage:create_Map()\n"
     "map.count = storage:create('uint8')\n"
     "assert(map.cuont == nil)\n"
     "expect_error(function() map.cuont = 1 end, 'unknown value name: cuont')"},
    {"oxy.flat_memory.ValueMap", "A field can be any value the Storage makes, a container too: `map.hands = storage:create_Array(5, \"uint8\")` declares an array field", R"lua(
        local function declare(storage)
            local game = storage:create_Map()
            game.played = storage:create("uint32")
            game.hands = storage:create_Array(5, "uint8")
            return game
        end
        local game = declare(oxy.flat_memory.Storage("row calls: array field"))
        assert(#game == 2 and #game.hands == 5 and game.__size == 4 + 5)
        game.hands[2] = 7
        assert(game.hands[2] == 7 and game.__lua.hands[2] == 7 and #game.__lua.hands == 5)
        game.hands = {1, 2}
        assert(game.hands[1] == 0 and game.hands[2] == 7, "assigning to a container field changes nothing")
        -- In the image's bytes: the same declarations find the element again.
        local again = declare(oxy.flat_memory.Storage("row calls: array field"))
        assert(again.hands[2] == 7)
        -- Maps as elements of an array field.
        local storage = oxy.flat_memory.Storage("row calls: rounds")
        local kept = storage:create_Map()
        kept.rounds = storage:create_Array(3, function()
            local round = storage:create_Map()
            round.bet = storage:create("uint32")
            return round
        end)
        kept.rounds[3].bet = 25
        assert(kept.rounds[3].bet == 25 and kept.__lua.rounds[3].bet == 25)
    )lua"},
    {"oxy.flat_memory.ValueLogList:get_item", "after 7 pushes into a log of 3, `get_item(3)` is entry 7",
     "local storage = oxy.flat_memory.Storage('row calls: log')\n"
     "local log = storage:create_Log(3, 'uint8')\n"
     "for n = 1, 7 do log:push_back(n) end\n"
     "assert(log:count() == 3 and log:last_id() == 7)\n"
     "assert(log:get_item(1) == 5 and log:get_item(3) == 7)\n"
     "assert(log:get_item(7) == nil and log:get_item(4) == nil and log:get_item(0) == nil)\n"
     "local n = 6\n"
     "assert(log:get_item(n - log:last_id() + log:count()) == 6)"},
    // Cards and poker.
    {"qm_game.card_make", "suits 0…3 (which suit each number stands for is the game's choice) with the values 2…14, 11 a jack, 12 a queen, 13 a king and 14 an ace, give suit × 13 + value − 1", R"lua(
        local q = require("qm_game")
        local seen = 0
        for suit = 0, 3 do
            for value = 2, 14 do
                local card = q.card_make(suit, value)
                assert(card == suit * 13 + value - 1, suit .. ", " .. value)
                assert(q.card_value(card) == value and q.card_suit(card) == suit, card)
                seen = seen + 1
            end
        end
        assert(seen == 52 and q.card_make(0, 2) == 1 and q.card_make(0, 14) == 13 and q.card_make(3, 14) == 52)
        assert(q.card_make(4, 0) == 53 and q.card_make(4, 1) == 54)
        assert(q.card_value(53) == 0 and q.card_value(54) == 1 and q.card_suit(54) == 4)
        assert(q.card_make(0, 258) == 1)
    )lua"},
    {"qm_game.card_make", "another value of the suits 0…3 raises \"bad card value\" (`card_make(0, 0)`, and `card_make(0, 1)`: an ace is 14); another value of the suit 4 \"bad joker card value\"; a suit outside 0…4 \"bad suite id\"", R"lua(
        local q = require("qm_game")
        for _, value in ipairs({0, 1, 15}) do
            expect_error(function() q.card_make(0, value) end, "bad card value")
        end
        expect_error(function() q.card_make(4, 2) end, "bad joker card value")
        expect_error(function() q.card_make(5, 2) end, "bad suite id")
        expect_error(function() q.card_make(-1, 2) end, "bad suite id")
        expect_error(function() q.card_value(0) end, "card not assigned")
        expect_error(function() q.card_suit(0) end, "card not assigned")
    )lua"},
    {"qm_game.poker_comb_t:parse", "To read a hand's combination use `qm_game.poker_rus_comb_t():parse(cards)`", R"lua(
        local q = require("qm_game")
        local jacks = {q.card_make(0, 11), q.card_make(1, 11), q.card_make(2, 2), q.card_make(3, 5), q.card_make(0, 9)}
        local checker = q.poker_comb_t()
        assert(select("#", checker:parse(jacks)) == 0, "parse gives nothing")
        assert(next(getmetatable(checker).__index) == "parse" and next(getmetatable(checker).__index, "parse") == nil,
               "no member reads what it found")
        local found = q.poker_rus_comb_t():parse(jacks)
        assert(found[1].comb == q.poker_rus_comb_t.COMB_ONE_PAIR and found[1].max == 11 and found[2] == nil)
    )lua"},
    {"qm_game.poker_comb_t:parse", "a non-integer card raises \"bad argument #1 to 'parse' (card entry …: integer expected, got …)\", a card outside 1…100 \"bad card id\", a card twice \"card duplicate\"", R"lua(
        local q = require("qm_game")
        local checker = q.poker_comb_t()
        expect_error(function() checker:parse({1, 1}) end, "card duplicate")
        checker:parse({1, 1}, 2)
        checker:parse({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 53, 53})
        expect_error(function() checker:parse({0}) end, "bad card id")
        expect_error(function() checker:parse({101}) end, "bad card id")
        expect_error(function() checker:parse({1, 2.5}) end, "bad argument #1 to 'parse' (card entry 2: integer expected, got number)")
    )lua"},
    {"qm_game.poker_rus_comb_t:parse", "A pair of jacks among five cards is {comb = `COMB_ONE_PAIR`, max = 11, count = 2, the two positions}", R"lua(
        local q = require("qm_game")
        local C, comb = q.poker_rus_comb_t, q.poker_rus_comb_t()
        local function card(suit, value) return q.card_make(suit, value) end
        local function same(got, want)
            if got == nil or want == nil then return got == want end
            for key, value in pairs(want) do if got[key] ~= value then return false end end
            return #got == #want
        end
        local cases = {
            {"jacks", {card(0, 11), card(1, 2), card(2, 11), card(3, 5), card(0, 9)},
             {comb = C.COMB_ONE_PAIR, max = 11, count = 2, 3, 1}},
            {"ace and king", {card(0, 14), card(1, 13), card(2, 3), card(3, 5), card(0, 7)},
             {comb = C.COMB_ACE_KING, max = 14, count = 2, 1, 2}},
            {"flush", {1, 3, 5, 7, 9}, {comb = C.COMB_FLUSH, max = 0, count = 5, 5, 4, 3, 2, 1}},
            {"royal flush", {9, 10, 11, 12, 13}, {comb = C.COMB_ROYAL_FLUSH, max = 14, count = 5, 5, 4, 3, 2, 1}},
            {"nothing", {card(0, 2), card(1, 4), card(2, 6), card(3, 8), card(0, 10)}, nil},
        }
        for _, c in ipairs(cases) do
            local found = comb:parse(c[2])
            assert(same(found and found[1], c[3]) and (found == nil or found[2] == nil), c[1])
        end
        -- A second combination uses a card the first does not.
        local found = comb:parse({8, 22, 36, 50, 12, 25})
        assert(same(found[1], {comb = C.COMB_STRAIGHT, max = 13, count = 5, 5, 4, 3, 2, 1}))
        assert(same(found[2], {comb = C.COMB_STRAIGHT, max = 13, count = 5, 6, 4, 3, 2, 1}))
        assert(C.COMB_ROYAL_FLUSH == 0 and C.COMB_ACE_KING == 9)
        expect_error(function() comb:parse({1, 2, 3, 4, 5, 6, 7, 8}) end, "cards count")
    )lua"},
    // Utilities.
    {"utf8.charpattern", "its first range ends at \\xF4",
     "assert(utf8.charpattern == '[\\0-\\x7F\\xC2-\\xF4][\\x80-\\xBF]*')\n"
     "assert(require('utf8').charpattern ~= utf8.charpattern)"},
    {"utf8.len", "`utf8.len(\"ab\\xff\", 1, -1, true)` is 3, where Lua's own (`require(\"utf8\").len`) gives nil, 3",
     "assert(utf8.len('ab\\xff', 1, -1, true) == 3)\n"
     "local n, at = require('utf8').len('ab\\xff', 1, -1, true)\n"
     "assert(n == nil and at == 3)"},
    {"math.random", "`math.randomseed` changes none of its draws, so the same seed gives other draws",
     "local function draws()\n"
     "  local d = {}\n"
     "  for i = 1, 8 do d[i] = math.random(1, 1000000) end\n"
     "  return table.concat(d, ' ')\n"
     "end\n"
     "math.randomseed(42)\n"
     "local first = draws()\n"
     "math.randomseed(42)\n"
     "assert(draws() ~= first)"},
    {"math.random", "n < m raises \"bad argument #2 to 'random' (interval is empty)\"",
     "local ok, message = pcall(function() return math.random(6, 5) end)\n"
     "assert(not ok and message:find(\"^%[string \\\"[^\\\"]*\\\"%]:%d+: bad argument #2 to 'random' %(interval is empty%)$\"), message)"},
    {"math.random", "bounds are signed or unsigned 32-bit integers (−2147483648 … 4294967295)",
     "assert(math.random(4294967295, 4294967295) == 4294967295 and math.random(-2147483648, -2147483648) == -2147483648)\n"
     "local v = math.random(0, 4294967295)\n"
     "assert(v >= 0 and v <= 4294967295)\n"
     "assert(not pcall(math.random, 4294967296) and not pcall(math.random, -2147483649, 0))"},
    {"math.random", "`(1, nil)` raises \"bad argument #2 to 'random' (number expected, got nil)\"",
     "local ok, message = pcall(function() return math.random(1, nil) end)\n"
     "assert(not ok and message:find(\"bad argument #2 to 'random' %(number expected, got nil%)$\"), message)\n"
     "assert(not pcall(math.random, nil) and math.random(nil, nil) < 1)"},
    {"math.random", "a third argument raises \"wrong number of arguments\"",
     "local ok, message = pcall(math.random, 1, 2, 3)\n"
     "assert(not ok and message == 'wrong number of arguments', message)"},
    {"require", "`require(\"table\")` is `table` though a `table.lua` lies beside the script",
     "assert(require('table') == table and require('utf8') ~= utf8)\n"
     "package.preload.pl = function(name) return 'preloaded ' .. name end\n"
     "assert(require('pl') == 'preloaded pl')"},
    {"utf8.widthindex", "`utf8.widthindex(s, 2^40)` is past the end",
     "assert(utf8.widthindex('xy', 2^40) == 3 and utf8.widthindex('xy', 2^31) == 3)"},
    // The store keeps its value in the compact encoding (the cookie scripts'
    // own test loads the same numbers back from the store).
    {"oxy.Cookie.load", "151 saved comes back as 151.0, `math.type` \"float\"",
     "local function across(v) return oxy.utils.serialFromStr(oxy.utils.serialToStr(v)) end\n"
     "assert(math.type(across(150)) == 'integer' and math.type(across(151)) == 'float')\n"
     "assert(math.type(across(-25)) == 'integer' and math.type(across(-26)) == 'float')\n"
     "assert(tostring(across(151)) == '151.0' and math.tointeger(across(151)) == 151)"},
    {"utf8.width", "`utf8.width(\"e\\u{301}\")` is 2",
     "assert(utf8.width('e\\u{301}') == 2)\n"
     "assert(utf8.width('e\\u{301}', true) == 3)"},
    {"crypto", "| `crypto` | module |",
     "expect_error(function() crypto.mine = 1 end, 'not found or not writable')\n"
     "assert(crypto.mine == nil)"},
    // A wrong object of a member's call: the message alone names the
    // member, as its class has it, and the class it wants.
    {"", "(`text.setText(\"x\")`, a dot written for a colon, raises \"bad argument #1 to 'setText' (oxy.TextField expected, got string)\")", R"lua(
        local text = oxy.TextField()
        local ok, message = pcall(function() text.setText("x") end)
        assert(not ok and message:match("^.-:%d+: (.*)$") == "bad argument #1 to 'setText' (oxy.TextField expected, got string)",
               message)
        -- Under another name, and through a class below the one that has it.
        local set = oxy.TextField.setText
        expect_error(function() set(3) end, "bad argument #1 to 'setText' (oxy.TextField expected, got number)")
        expect_error(function() oxy.Sprite.setX({}, 1) end, "bad argument #1 to 'setX' (oxy.Actor expected, got table)")
        expect_error(function() oxy.Actor.setX(1, 2) end, "bad argument #1 to 'setX' (oxy.Actor expected, got number)")
        -- A member of a value class, one written against Lua's own API, and a metamethod.
        expect_error(function() oxy.Color.getRGBA(true) end, "bad argument #1 to 'getRGBA' (oxy.Color expected, got boolean)")
        expect_error(function() oxy.ResAnim.setFramesCount("x", 1) end,
                     "bad argument #1 to 'setFramesCount' (oxy.ResAnim expected, got string)")
        expect_error(function() oxy.Timer.__tostring(5) end, "bad argument #1 to '__tostring' (oxy.Timer expected, got number)")
        -- An argument after the object keeps its own text.
        expect_error(function() oxy.MaskedSprite():setMask(5) end, "expect userdata, got number")
    )lua"},
    // An argument refused, by the kit's fetch or by a text of the row's own,
    // is Lua's argument error with the caller's place, here the chunk
    // "probe.lua" on its first line.
    {"", "(`actor:setParent(\"stage\")` raises \"bad argument #1 to 'setParent' (expect\nuserdata, got string)\"), and a value a row refuses by a text of its own\nraises it the same way: \"bad argument #1 to 'incCredit' (bad parameter:\n'amount')\"", R"lua(
        local function raises(code, expected)
            local ok, message = pcall(load(code, "=probe.lua"))
            assert(not ok and message == expected, code .. ": " .. tostring(message))
        end
        raises("oxy.Actor():setParent('stage')", "probe.lua:1: bad argument #1 to 'setParent' (expect userdata, got string)")
        raises("oxy.Actor():setParent(oxy.Tween())",
               "probe.lua:1: bad argument #1 to 'setParent' (class<oxy.Actor> expected, got class<oxy.Tween>)")
        raises("oxy.Sprite():setColor({1, 2, 3})", "probe.lua:1: bad argument #1 to 'setColor' (expect userdata, got table)")
        raises("oxy.Sprite.TweenColor({})", "probe.lua:1: bad argument #1 to 'TweenColor' (expect userdata, got table)")
        raises("oxy.setClearColor({})", "probe.lua:1: bad argument #1 to 'setClearColor' (expect userdata, got table)")
        raises("oxy.share.clear('x')", "probe.lua:1: bad argument #1 to 'clear' (expect userdata, got string)")
        raises("oxy.thread.init({})", "probe.lua:1: bad argument #1 to 'init' (not thread)")
        raises("oxy.thread.setCurrentCo(-5)", "probe.lua:1: bad argument #1 to 'setCurrentCo' (not thread)")
        raises("oxy.share.lock(-5)", "probe.lua:1: bad argument #1 to 'lock' (function expected, got number)")
        raises("oxy.utils.serialFromStr(-5)", "probe.lua:1: bad argument #1 to 'serialFromStr' (unserialize error string length 2)")
        raises("local t = oxy.AffineTransform()\nt.x = {}", "probe.lua:2: bad argument #2 to '?' (number expected, got table)")
        for _, name in ipairs({"incCredit", "decCredit", "canCreditInc", "setCredit"}) do
            raises("sram." .. name .. "(-5)", "probe.lua:1: bad argument #1 to '" .. name .. "' (bad parameter: 'amount')")
            raises("sram." .. name .. "(5, 19)", "probe.lua:1: bad argument #2 to '" .. name .. "' (bad parameter: 'from')")
        end
        raises("sram.sendCreditVLT({})", "probe.lua:1: bad argument #1 to 'sendCreditVLT' (wrong arg type)")
        raises("sram.sendCreditVLT('x')", "probe.lua:1: bad argument #1 to 'sendCreditVLT' (wrong arg str)")
        raises("sram.sendCreditVLT(-5000000000)", "probe.lua:1: bad argument #1 to 'sendCreditVLT' (bad parameter: 'amount')")
        raises("sram.setTouchCalib('x')", "probe.lua:1: bad argument #1 to 'setTouchCalib' (arg_1: table required)")
    )lua"},
    {"", "\"no value\" for nothing (`data.getAnimations()` raises \"bad argument #1 to 'getAnimations' (spine.SkeletonData expected, got no value)\")",
     "expect_error(function() spine.SkeletonData.getAnimations() end, \"bad argument #1 to 'getAnimations' (spine.SkeletonData expected, got no value)\")\n"
     "expect_error(function() spine.SkeletonData.getAnimations(nil) end, \"bad argument #1 to 'getAnimations' (spine.SkeletonData expected, got nil)\")\n"
     "expect_error(function() spine.SkeletonData.findAnimation({}, 'x') end, \"(spine.SkeletonData expected, got table)\")"},
    {"", "the class of an object of another class (\"bad argument #1 to 'setX' (oxy.Actor expected, got oxy.Tween)\")",
     "expect_error(function() oxy.Actor.setX(oxy.Tween(), 2) end, \"bad argument #1 to 'setX' (oxy.Actor expected, got oxy.Tween)\")\n"
     "expect_error(function() oxy.TextField.setText(oxy.Sprite(), 'x') end, \"bad argument #1 to 'setText' (oxy.TextField expected, got oxy.Sprite)\")"},
    {"oxy.AppEvents:addOnUpdate", "a handler that cannot be called raises",
     "local events = oxy.getAppEvents()\n"
     "expect_error(function() events:addOnUpdate(nil) end, \"bad argument #1 to 'addOnUpdate' (function expected, got nil)\")\n"
     "expect_error(function() events:addOnUpdate({}) end, 'function expected, got table')\n"
     "assert(events:addOnUpdate(setmetatable({}, {__call = function() end})) == events)"},
    {"oxy.x_board.checkPassword", "raises \"bad argument #2 to 'checkPassword' (password '…' is not a decimal number)\"",
     "expect_error(function() oxy.x_board.checkPassword(1, 'abc') end,\n"
     "             \"bad argument #2 to 'checkPassword' (password 'abc' is not a decimal number)\")"},
    // A sound that plays and a skeleton need a sound device and skeleton
    // files: the sound and spine worlds call these with them
    // (tests/lua/sound/sound_instance_lua_test.cpp, tests/lua/spine/scripts/state.lua).
    {"oxy.SoundInstance:isPlaying", "also while it is paused", "assert(not oxy.SoundInstance():pause():isPlaying())"},
    {"spine.Skeleton:getScaleY", "−sy from then on", "assert(spine.Skeleton.getScaleY)"},
    {"oxy.utils.expandFile", "`expandFile(\"x.png\", 99)` is \"/x.png\"",
     "assert(oxy.utils.expandFile('x.png', 99) == '/x.png')\n"
     "expect_error(function() oxy.utils.expandFile('x.png', -1) end, 'bad level')"},
};

// The row names the text the case quotes (the page does, for a case
// without a row).
void expectRowSays(const RowCall& c) {
    // The page is read again for each case, and nothing is cached between them. The text is kept
    // in a named local because both ways through the function search it: directly for a case
    // without a row, and by way of the parsed table for the others.
    const std::string page = lua_api_check::apiPageText();
    // Looks at the first character, since comparing the pointer with a literal "" would tell
    // nothing about the content. An empty name sends the search to the raw page, where prose and
    // tables other than the rows can be quoted too.
    if (*c.name == '\0') {
        // The search takes the page as it is stored, so a line break in the page must stand in the
        // quoted text as well. The setParent entry shows it: its text has "(expect", then a
        // newline, then "userdata, got string)". If the paragraph is wrapped differently, this
        // expectation fails although no word has changed.
        EXPECT_NE(page.find(c.says), std::string::npos) << "docs/lua-api.md does not say: " << c.says;
        // Leaves before the lookup below, since a case without a row has no key to look up there
        // and would be reported as a missing row.
        return;
    }
    // The table is a named local because the iterator found in it is used until the end of the
    // function. Searching a temporary would leave that iterator pointing into a destroyed map.
    const lua_api_check::PageTable table = lua_api_check::readApiPage(page);
    // The key is the row's name exactly as the entry spells it, with its module and its dot or
    // colon. A method entered with a dot instead of a colon is simply not found.
    const auto row = table.rows.find(c.name);
    // Guards the reads through the iterator below, which must not happen on end(). The assertion
    // returns from this function only, and the test bodies do not look at its outcome, so the
    // chunk still runs after it. A row that is gone and a call that has changed are then both
    // reported for the same case. ASSERT macros also need the function to return void.
    ASSERT_NE(row, table.rows.end()) << "no row of " << c.name;
    // Puts the row back into one line in the page's own markup, so a quoted text may run over the
    // border between two cells. The crypto entry depends on it: its text is "| `crypto` | module
    // |", which is the name cell followed by the kind cell. Keep the order of the five cells and
    // the spacing around the bars, or such entries stop matching.
    const std::string cells = "| `" + std::string(c.name) + "` | " + row->second.kind + " | " +
                              row->second.worlds + " | " + row->second.call + " | " + row->second.errors + " |";
    // Both texts are printed, the one wanted and the whole rebuilt row, because the usual cause is
    // a small change of wording that is found by laying the two side by side. The failure does not
    // end the test, so the call is still tried.
    EXPECT_NE(cells.find(c.says), std::string::npos) << "the row of " << c.name << " does not say: " << c.says
                                                      << "\n  it says: " << cells;
}

// gtest makes a new fixture object for each entry and runs SetUp, the test body and TearDown on
// it, so the registry belongs to one case. The stage and the accounting memory are process-wide,
// and SetUp has to put them in a known state each time. The Lua world is not a member but a local
// of the test body, which means it is gone before TearDown takes the stage away.
class LuaApiRowCalls : public testing::TestWithParam<RowCall> {
protected:
    // All of this has to be in place before the body starts, because the world is built from the
    // registry and the first chunk asks for the stage. A binding added to the registry after
    // world.init would come too late for that world.
    void SetUp() override {
        // Marks the thread that runs the call. gtest runs SetUp and the test body on the same
        // thread, so the mark covers the chunk and the helpers it calls too.
        engine::core::markMainThread();
        // The registry begins empty in each case, since it is a member of a new fixture, so
        // registering everything again for every entry does not pile up duplicates.
        host::registerAllBindings(registry);
        // Goes into the same registry as the host's bindings, so one world.init call brings in
        // both. The text fixture further down leaves it out, and its chunks use neither sram nor
        // memory_test.
        sram_test::registerSramTestKit(registry);
        // The accounting checks state absolute amounts and need to start from nothing booked. One
        // of them adds 50 and then expects a credit of exactly 50, and another books 100 and
        // expects total_in to be 100. With bookings left over from an earlier case these numbers
        // would depend on which tests ran before and in what order.
        sram_test::freshMemory();
        // A new stage for each case keeps apart what the chunks do to it, such as the touch and
        // key handlers some of them add to the stage itself. The fixture keeps no pointer of its
        // own: from here on the stage is reached through Stage::instance(), which has to happen
        // before TearDown clears it.
        engine::Stage::setInstance(new engine::Stage(false));
    }
    // Runs after the body has ended, also when the chunk failed, since the body catches the error
    // and reports it without leaving by an exception. The two steps cannot be swapped: once the
    // instance is cleared there is nothing to call removeChildren on.
    void TearDown() override {
        // Detaches the actors a chunk left on the stage, and few chunks remove what they added.
        // There is no null test, unlike in the text fixture, because this SetUp has no early way
        // out before the stage is installed.
        engine::Stage::instance()->removeChildren();
        // Clears the process-wide instance, so that code which runs between two cases cannot pick
        // up the stage of the case that has ended.
        engine::Stage::setInstance(nullptr);
    }

    // A member, while the world built from it is a local of the test body, so the registry
    // outlives the world. Keep that order of lifetimes if the world is ever moved into the
    // fixture: it would have to be declared after this line.
    luaUnit::LuaClassRegistry registry;
};

// Holds one entry to both of its claims. The page is checked first, then a world is made, the
// helpers are registered in it, the prelude and the shared globals are run, and the entry's chunk
// comes last. Neither half stops the other, so one run tells whether the page, the behaviour or
// both have moved. The order of the steps in the world matters, because each chunk can only use
// what was defined before it.
TEST_P(LuaApiRowCalls, TheRowSaysWhatTheCallGives) {
    // A reference into the parameter gtest keeps for the running test. The strings it points to
    // are literals, so the failure message can still use them after an error has unwound the
    // chunk.
    const RowCall& c = GetParam();
    // Its outcome is deliberately not looked at: a return here on failure would hide whether the
    // call itself still behaves as the entry says.
    expectRowSays(c);
    // A world for each entry, so globals, replaced functions and loaded modules end with the case.
    // The require check, for instance, writes into package.preload, which would otherwise be seen
    // by the entries after it.
    luaUnit::LuaContext world(true);
    // The mask picks the set of bindings a main world has. The rows are judged in that world alone
    // here, and a script thread's world is made with a different mask.
    world.init(luaUnit::kMainWorldMask, registry);
    // Has to come before the chunk, as the oxy.memory check begins by assigning fields to that
    // table. It is a step of its own after init, so a world made without it, like the one of the
    // text cases below, has not been through it.
    lua::core::installWorldMemory(world.state(), "");
    // An error raised in Lua comes out of runString as a C++ exception. It is caught inside the
    // body so that the failure can name the row, which gtest's own report of an escaped exception
    // would not do. The world is declared outside the block and so is still there in the handler.
    try {
        // lua_register sets a global in this state only, so the helpers have to be registered
        // again for every world. They come before any chunk is run, which lets the prelude and the
        // check find them alike.
        lua_register(world.state(), "touch", &touchStage);
        // Time does not pass by itself in these worlds, as no frame loop runs. A tween or an
        // emitter moves only when a check calls step, which makes each intermediate value
        // repeatable: halfway through 100 ms means exactly one step of 50.
        lua_register(world.state(), "step", &stepActor);
        // Only the oxy.memory entry calls this one. It replaces the memory of the running world,
        // so a check that used it and then went on to other things would be working with the
        // replaced table.
        lua_register(world.state(), "nextWorldMemory", &nextWorldMemory);
        // Only the oxy.Run entry calls this one. A check that requests a switch should also
        // collect it through this helper, because the request is kept outside the world and would
        // still be pending when the next case starts.
        lua_register(world.state(), "postedRunData", &postedRunData);
        // Run as a chunk of its own in the same state, ahead of the others. What it defines as
        // globals is there for the check, while its locals end with it.
        world.runString(luaUnit::testing::kScriptPrelude);
        // Both names are globals on purpose, since locals would end with this chunk and the check
        // is a separate one. Assigning stage also relies on SetUp having installed it. near exists
        // because positions pass through floats: 10.8 comes back as about 10.80000019, which is
        // not equal to Lua's double 10.8 but lies well within 0.0001 of it. Whole numbers such as
        // 40 survive the trip, so some checks compare them with ==.
        world.runString("stage = oxy.getStage()\nfunction near(a, b) return math.abs(a - b) < 1e-4 end\n");
        // The first assert that fails ends the chunk, so one report shows one broken claim and the
        // claims after it have not been tried. Checks on several values therefore put the value
        // into the assert's message, because that message is all that gets out of the world.
        world.runString(c.check);
    } catch (const std::exception& error) {
        // Records the failure without leaving the body by an exception, so the world closes and
        // TearDown runs as after a passing case. what() carries the Lua error, which includes the
        // assert's message, such as "halfway " followed by the value that was read.
        ADD_FAILURE() << "the call of " << c.name << " does not give what its row says: " << error.what();
    }
}

// gtest finds this by argument-dependent lookup, so it must stay in the same namespace as RowCall.
// Without it gtest would print the raw bytes of the struct, that is, three addresses that tell
// nothing and can change from run to run. An entry without a row prints as "the page".
void PrintTo(const RowCall& c, std::ostream* out) { *out << (*c.name ? c.name : "the page"); }

// gtest wants parameter names that are unique within the suite and made of letters, digits and
// underscores. The index gives the first, as many rows have several entries, and the loop gives
// the second. Entry 0 with the name "oxy.Actor:roundPosition" becomes "0_oxy_Actor_roundPosition".
// Both suites pass this function to their instantiation.
std::string caseName(const testing::TestParamInfo<RowCall>& info) {
    // The index counts from 0 within each suite and follows the order of the table, so a test
    // filter that names a case by its number can point at another case once an entry has been
    // inserted above it. Entries without a row take "page" in place of their empty name, which
    // keeps the name readable.
    std::string name = std::to_string(info.index) + "_" + (*info.param.name ? info.param.name : "page");
    // Iterates by reference, so the characters are replaced in the string itself and its length
    // stays the same. The cast below is needed because std::isalnum is undefined for negative
    // values, which a plain char above 127 can have.
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    // Two names that differ only in punctuation become equal after the loop, and the index in
    // front is what still tells them apart.
    return name;
}

// Makes one test per table entry, with names of the form
// Rows/LuaApiRowCalls.TheRowSaysWhatTheCallGives/0_oxy_Actor_roundPosition. ValuesIn takes copies
// of the entries, which are only pointers to literals and stay valid for the whole run. The prefix
// Rows is used again for the text suite, which is allowed because the suites themselves have
// different names.
INSTANTIATE_TEST_SUITE_P(Rows, LuaApiRowCalls, testing::ValuesIn(kRowCalls), caseName);

// Rows whose calls lay text out need a font: these run with the built-in
// "system" font (the global `font`) on a real GL context, and with
// drawn(actor), which draws the actor's tree over an empty target of
// 160 x 40 and gives the first and the last column it lit (nothing when
// none).
const RowCall kTextRowCalls[] = {
    {"oxy.TextField:setText", "Each \"\\n\" begins a new line, in a multiline field and in a single-line one alike: \"Hi\\nthere\" is two lines, as high as two lines of the font and as wide as \"there\"", R"lua(
        local function rect(text, multiline)
            return oxy.TextField():setFont(font):setSize(300, 200):setMultiline(multiline):setText(text):getTextRect()
        end
        local one, there = rect("Hi", false), rect("there", false)
        for _, multiline in ipairs({false, true}) do
            local two = rect("Hi\nthere", multiline)
            assert(two:getH() >= 2 * one:getH() - 1 and two:getH() < 3 * one:getH(), tostring(multiline) .. ": " .. two:getH())
            assert(two:getW() == there:getW(), tostring(multiline) .. ": " .. two:getW() .. " for " .. there:getW())
        end
    )lua"},
    {"oxy.TextField:setText", "`setMultiline(true)` adds the breaks at the field's width, between words", R"lua(
        local function rect(multiline)
            return oxy.TextField():setFont(font):setSize(40, 200):setMultiline(multiline):setText("Hi there"):getTextRect()
        end
        local single, wrapped = rect(false), rect(true)
        assert(wrapped:getH() >= 2 * single:getH() - 1 and wrapped:getW() < single:getW(), wrapped:getH() .. ", " .. wrapped:getW())
    )lua"},
    {"oxy.TextField:setHAlign", "each line is placed within the field's width, LEFT (and DEFAULT) from its left edge, MIDDLE centred, RIGHT ending at its right edge", R"lua(
        local function span(align)
            local r = oxy.TextField():setFont(font):setText("Hi there"):setSize(120, 40):setHAlign(align):getTextRect()
            return r:getX(), r:getRight()
        end
        local left, width = span(oxy.HAlign.LEFT)
        width = width - left
        assert(left == 0 and width > 20 and width < 100, left .. ", " .. width)
        local x0, x1 = span(oxy.HAlign.DEFAULT)
        assert(x0 == 0 and x1 == width)
        x0, x1 = span(oxy.HAlign.MIDDLE)
        assert(math.abs(x0 - (120 - width) / 2) <= 1 and math.abs(x1 - (120 + width) / 2) <= 1, x0 .. ", " .. x1)
        x0, x1 = span(oxy.HAlign.RIGHT)
        assert(math.abs(x0 - (120 - width)) <= 1 and math.abs(x1 - 120) <= 1, x0 .. ", " .. x1)
    )lua"},
    {"oxy.TextField:setHAlign", "A field with no width (a new field's width is 0 until `setSize` or `setW`) places each line around the field's own x instead: LEFT starts it there, MIDDLE centres it on x, RIGHT ends it at x: `getTextRect()` runs from minus the widest line's width to 0 for RIGHT, from minus half of it to half of it for MIDDLE", R"lua(
        assert(oxy.TextField():getW() == 0, "a new field has no width")
        local function field(align)
            return oxy.TextField():setFont(font):setText("Hi there"):setHAlign(align)
        end
        local function span(align)
            local r = field(align):getTextRect()
            return r:getX(), r:getRight()
        end
        local left, width = span(oxy.HAlign.LEFT)
        width = width - left
        assert(left == 0 and width > 20, left .. ", " .. width)
        local x0, x1 = span(oxy.HAlign.MIDDLE)
        assert(math.abs(x0 + width / 2) <= 1 and math.abs(x1 - width / 2) <= 1, x0 .. ", " .. x1)
        x0, x1 = span(oxy.HAlign.RIGHT)
        assert(math.abs(x0 + width) <= 1 and math.abs(x1) <= 1, x0 .. ", " .. x1)
        -- Drawn so, around the field's x of 80.
        local function columns(align)
            local root = oxy.Actor()
            field(align):setX(80):setParent(root)
            return drawn(root)
        end
        local first, last = columns(oxy.HAlign.LEFT)
        assert(first and first >= 80 and last > 80 + width / 2, tostring(first) .. ", " .. tostring(last))
        first, last = columns(oxy.HAlign.MIDDLE)
        assert(first and first < 80 - width / 4 and last > 80 + width / 4, tostring(first) .. ", " .. tostring(last))
        first, last = columns(oxy.HAlign.RIGHT)
        assert(first and first < 80 - width / 2 and last <= 81, tostring(first) .. ", " .. tostring(last))
    )lua"},
    {"oxy.TextField:setHAlign", "and it never wraps, multiline or not", R"lua(
        local words = "one two three four five"
        local function height(field) return field:getTextRect():getH() end
        local line = height(oxy.TextField():setFont(font):setText(words))
        assert(line > 0)
        assert(height(oxy.TextField():setFont(font):setText(words):setMultiline(true)) == line, "no width: one line")
        assert(height(oxy.TextField():setFont(font):setText(words):setMultiline(true):setW(30)) > 2 * line,
               "a width wraps")
    )lua"},
    {"oxy.TextField:setHAlign", "Another value lays out as DEFAULT (-1 reads back 4294967295)", R"lua(
        local function left(align)
            return oxy.TextField():setFont(font):setText("Hi"):setSize(120, 40):setHAlign(align):getTextRect():getX()
        end
        assert(oxy.TextField():setHAlign(-1):getHAlign() == 4294967295)
        assert(left(-1) == left(oxy.HAlign.DEFAULT) and left(7) == 0 and left(oxy.HAlign.RIGHT) > 60)
    )lua"},
};

// Differs from the fixture above in what it needs and what it leaves out. It builds a GL scene and
// the system resources, without which there is no font to measure with, and it sets up neither
// accounting memory nor world memory. The scene can be unavailable, so SetUp may end early, and
// both TearDown and the test body have to cope with a fixture that is only partly built. The Lua
// helper drawn reaches the scene through a static pointer.
class LuaApiTextRowCalls : public testing::TestWithParam<RowCall> {
protected:
    // The chunks have this width built in: one places its fields at x = 80, the middle, and
    // expects the text to reach to the right of it, to both sides, or to the left, depending on
    // the alignment. With a narrower target the text would be cut at an edge and the last lit
    // column would be wrong. The loops in drawn use the same two constants, so every pixel they
    // ask for lies on the target.
    static constexpr int kWidth = 160;
    // Enough for a line of text drawn at the top of the target, which is all the column check
    // needs. The multiline checks measure with getTextRect and do not draw, so their fields of
    // height 200 are not bound by this.
    static constexpr int kHeight = 40;

    // Builds from the bottom up: the GL scene, then the resources that live on it, then the
    // bindings and the stage, and last the pointer for drawn. A step moved ahead of the scene
    // check would be left behind, half set up, in a run without a display.
    void SetUp() override {
        engine::core::markMainThread();
        // Whether a context could be made is not known from the construction itself but from ok()
        // on the next line, so nothing may draw or load before that test.
        scene = std::make_unique<engine::test::MaterialScene>(engine::test::GlKind::desktop, kWidth, kHeight);
        // When there is no usable scene, SetUp goes no further. The object in scene then exists
        // but is not ok, while resources, the stage and drawing are still unset, and that is the
        // state TearDown and the test body have to recognise.
        if (!scene->ok())
            VEK_SKIP_WITHOUT_DISPLAY(scene->error());
        // Comes after the scene because the font's glyphs are drawn from GL textures and need a
        // context. The session is what makes engine::system_resources::get() in the test body lead
        // to the "system" font.
        resources = std::make_unique<engine::test::SystemResourcesSession>();
        // The accounting test kit is not added here, so a chunk for this table cannot set credits
        // through it. An entry that needs both text and balances would need that registration as
        // well.
        host::registerAllBindings(registry);
        // Installed although the chunks draw trees with roots of their own. With the instance set,
        // TearDown can use it as a sign that SetUp got past the scene check.
        engine::Stage::setInstance(new engine::Stage(false));
        // Set last, so the pointer is non-null only while everything it stands for has been built.
        // The scene keeps the ownership, and this is a borrowed pointer that TearDown must clear
        // before the scene goes.
        drawing = scene.get();
    }
    // Takes things down in the reverse order of SetUp. gtest calls it after a SetUp that ended
    // early too, so each step has to work when its part was never built: the stage is tested for
    // null, and reset() on an empty unique_ptr does nothing.
    void TearDown() override {
        // Cleared before the scene is destroyed, so the static pointer never refers to a dead
        // object, not even between two cases.
        drawing = nullptr;
        // The stage is missing when SetUp ended at the scene check, and calling removeChildren
        // without this test would then dereference null.
        if (engine::Stage::instance()) {
            // Detaches what is on the stage while the resources and the GL context still exist, so
            // that an actor let go here can release what it holds of them.
            engine::Stage::instance()->removeChildren();
            // Inside the same condition: if no stage was installed, there is none to clear.
            engine::Stage::setInstance(nullptr);
        }
        // The resources hold GL objects and have to go while the context is still there, hence
        // before the scene. Member destruction would follow the same order, since resources is
        // declared after scene, but doing it here keeps it within TearDown and after the stage has
        // been dropped.
        resources.reset();
        // Last, since everything released above may still need the context that the scene owns.
        scene.reset();
    }

    // Static because Lua takes a plain function pointer, which has no place for the fixture
    // object, so the scene comes from the static member instead. The target is scanned by columns
    // and not by rows, as the checks ask only where the text begins and ends horizontally. It
    // gives two integers, or nothing when no pixel was lit.
    static int drawn(lua_State* L) {
        // Holds a reference of its own for the length of the call. The chunk passes a root that
        // nothing but a Lua local refers to, so the drawing does not have to depend on that local
        // alone to keep the tree alive.
        engine::intrusive_ptr<engine::Actor> root(LuaIntf::CppObject::fetch<engine::Actor>(L, 1));
        // As each call starts from an empty target, the three calls in the alignment check do not
        // add up: the columns found for RIGHT are those of that field alone, although LEFT and
        // MIDDLE were drawn before it.
        drawing->draw(*root);
        // -1 stands for "no column yet". 0 would not do, because column 0 is a real result for
        // text that begins at the left edge.
        int first = -1, last = -1;
        // Columns are visited from left to right, and the result depends on it: the first hit is
        // the leftmost column and the latest hit is the rightmost. Swapping the two loops would
        // leave last at a column of the lowest lit row instead.
        for (int x = 0; x < kWidth; ++x) {
            // Goes down the whole height of the column, since a letter may light a column only
            // near its foot or only near its top.
            for (int y = 0; y < kHeight; ++y) {
                // Reads a single pixel at a time, up to 160 * 40 = 6400 reads for an empty
                // picture. That is fine for a target this small but would be slow on a large one.
                const engine::Color c = drawing->pixel(x, y);
                // Any channel above 0 counts, alpha included, so the faint edge of a smoothed
                // glyph makes its column lit. This rests on the empty target being 0 in all four
                // channels: with an opaque background every column would count. The soft edge is
                // also a reason for the slack in the checks, such as last <= 81 for text that ends
                // at x = 80.
                if (c.a() > 0 || c.r() > 0 || c.g() > 0 || c.b() > 0) {
                    // Set by the first hit and kept from then on, because the value is no longer
                    // negative after that.
                    first = first < 0 ? x : first;
                    // Overwritten by every lit column, so it ends at the rightmost. With the
                    // columns 83, 84 and 90 lit, first is 83 and last is 90, and the dark gap
                    // between two letters or words makes no difference.
                    last = x;
                    // Leaves the inner loop only. One lit pixel settles the column, and the scan
                    // goes on with the next one.
                    break;
                }
            }
        }
        // Without a lit pixel the function returns no values, so both variables in the chunk are
        // nil. This is why the checks begin with `first and ...`: comparing nil with a number
        // would raise an error that says nothing of the empty picture, while the assert's own
        // message shows the nil.
        if (first < 0)
            return 0;
        // Pushed in the order in which the chunk receives them, the leftmost column before the
        // rightmost. Both count from 0, as the x positions of the actors do, so they can be
        // compared with the field's x of 80 as they are.
        lua_pushinteger(L, first);
        lua_pushinteger(L, last);
        // Must equal the number of values pushed, since Lua takes that many from the top of the
        // stack as the results.
        return 2;
    }

    // One pointer for the whole suite is enough because gtest runs the cases of a process one
    // after another. It is non-null from the end of SetUp to the start of TearDown, which covers
    // the body, the only time a world that knows drawn exists. Being inline, it needs no
    // definition outside the class.
    static inline engine::test::MaterialScene* drawing = nullptr;
    // Declared before resources on purpose: members are destroyed in reverse order, so the context
    // would outlive the objects made on it even if TearDown had not reset them.
    std::unique_ptr<engine::test::MaterialScene> scene;
    std::unique_ptr<engine::test::SystemResourcesSession> resources;
    // Outlives the world, which is a local of the test body, as in the fixture above.
    luaUnit::LuaClassRegistry registry;
};

// Follows the same course as the first suite with two differences: it may end before doing
// anything, and it gives the chunk a font and drawn in place of the stage, near and the stepping
// helpers. An entry moved here from the other table has to do without those.
TEST_P(LuaApiTextRowCalls, TheRowSaysWhatTheCallGives) {
    // After a SetUp that ended early there are no resources to take the font from, so the lookup
    // below must not be reached. Leaving here also skips the page check, which means that the
    // texts quoted by this table are compared with the page only where a display is available.
    if (vek_test::setUpEnded())
        return;
    const RowCall& c = GetParam();
    expectRowSays(c);
    // The pointer is borrowed from the system resources, which the fixture holds until TearDown.
    // The world that gets it ends with this body, so no script can use the font after the
    // resources are gone.
    engine::ResFont* font = engine::system_resources::get()->getResFont("system");
    // Stops the body before a world is made. Going on would hand a null font to the chunk and turn
    // a missing resource into a confusing failure of a text row.
    ASSERT_NE(font, nullptr);
    luaUnit::LuaContext world(true);
    // Has to come before the font is pushed, so that the bindings from the registry, the font's
    // class among them, are in the state when the object is wrapped.
    world.init(luaUnit::kMainWorldMask, registry);
    try {
        // Inside the try block, so that an error thrown while the object is pushed is reported
        // with the row's name like an error of the chunk. It leaves one value on the stack, which
        // the next line takes off again.
        LuaIntf::pushObjectPointer(world.state(), font);
        // Makes the font a global, since the chunk is loaded separately and cannot see a value
        // that is only on the stack. Every field in the table passes it to setFont before
        // measuring.
        lua_setglobal(world.state(), "font");
        lua_register(world.state(), "drawn", &drawn);
        // The shared stage and near of the other suite are not defined after this. The chunks here
        // allow a whole unit instead, with math.abs(...) <= 1, because line positions may be
        // rounded to pixels.
        world.runString(luaUnit::testing::kScriptPrelude);
        // Widths are taken from the font and not written down, so the checks hold for any glyph
        // sizes within their bounds. In a field 120 wide, a line that measures 60 is expected from
        // 30 to 90 for MIDDLE, by (120 - 60) / 2 and (120 + 60) / 2, and from 60 to 120 for RIGHT.
        // With no width the same line runs from -30 to 30 and from -60 to 0.
        world.runString(c.check);
    } catch (const std::exception& error) {
        // The handler is the same as in the first suite and does not rethrow, so the world is
        // closed at the end of the body while the scene and the font still exist.
        ADD_FAILURE() << "the call of " << c.name << " does not give what its row says: " << error.what();
    }
}

// Shares caseName with the first suite, and the index begins again at 0. The same row can
// therefore appear under the same number in both suites, and only the suite's name tells the two
// tests apart.
INSTANTIATE_TEST_SUITE_P(Rows, LuaApiTextRowCalls, testing::ValuesIn(kTextRowCalls), caseName);

}  // namespace
