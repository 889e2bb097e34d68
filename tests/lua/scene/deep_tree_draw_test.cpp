// Deep actor trees from a script: each case builds a tree as deep as a
// script may ask, on the global stage of a real GL scene, and either gets
// the depth bound's error at the level the bound gives or runs every walk
// of the tree (update, render, the pointer's routing and bubbling, enabling,
// destruction, release) within a small part of the stack. The world goes on
// after each case.
#include "tests/lua/scene/scene_draw_fixture.h"

#include <cstdint>
#include <string>

#include "engine/scene/touch_event.h"
#include "engine/scene/update_id.h"
#include "engine/scene/update_state.h"

namespace {

using engine::Actor;
using engine::Stage;

// The stack a walk may take at the bound, the handler at its bottom
// included: 1.5 of the main thread's 8 MiB.
constexpr lua_Integer kStackBudget = 3 << 19;

// Measures how much stack the engine's recursive walks take on trees at the depth bound, and
// checks that deeper trees are refused. The fixture gives Lua a stage, drawing, clicks and stack
// readings; the chunks in the case table build the trees and hold the expectations, and one test
// runs them in turn in the same world. A reading is the address of this function's own frame,
// which is why it must not be inlined. Chunks take one before a walk and another in a callback at
// the bottom of the tree, and subtract them.
__attribute__((noinline)) lua_Integer stackHere() {
    return static_cast<lua_Integer>(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
}

class DeepTrees : public scene_draw::LuaDrawing {
protected:
    // Prepares the stage first and the Lua globals after it, since the helpers defined last use
    // BOUND, STACK_BUDGET and the C functions.
    void SetUp() override {
        LuaDrawing::SetUp();
        // A skip in the base SetUp only leaves that function, so it has to be checked here before
        // anything needs the scene.
        if (IsSkipped())
            return;
        Stage::setInstance(new Stage(false));
        Stage::instance()->setSize(kWidth, kHeight);
        lua_State* L = this->L();
        // Chunks derive their tree sizes from the engine's constant and so follow it if it
        // changes.
        lua_pushinteger(L, Actor::kMaxTreeLevels);
        lua_setglobal(L, "BOUND");
        lua_pushinteger(L, kStackBudget);
        lua_setglobal(L, "STACK_BUDGET");
        // frame(): one update and one drawing of the stage.
        lua_pushlightuserdata(L, this);
        // Lua takes plain function pointers, so the lambda can't capture; the fixture travels as
        // an upvalue instead and must outlive each call of frame().
        lua_pushcclosure(
            L,
            [](lua_State* L) -> int {
                auto* self = static_cast<DeepTrees*>(lua_touserdata(L, lua_upvalueindex(1)));
                // The step the stage's clock makes, without waiting for its time.
                static int time = 0;
                // The counter is static, so time goes 16, 32, 48 and doesn't start over between
                // cases. The step equals the dt passed below.
                time += 16;
                engine::core::nextUpdateId();
                engine::UpdateState state;
                state.time = time;
                state.dt = 16;
                // The update comes before the drawing, so a tween's callback has run and its
                // effect is in place when the pixels are made.
                Stage::instance()->internalUpdate(state);
                self->scene->draw(*Stage::instance());
                return 0;
            },
            1);
        lua_setglobal(L, "frame");
        // lit(x, y): whether the last frame drew the pixel.
        lua_pushlightuserdata(L, this);
        lua_pushcclosure(
            L,
            [](lua_State* L) -> int {
                auto* self = static_cast<DeepTrees*>(lua_touserdata(L, lua_upvalueindex(1)));
                // luaL_checkinteger accepts 5 or 5.0 but raises a Lua error for 5.5 instead of
                // rounding it.
                lua_pushboolean(L, self->lit(int(luaL_checkinteger(L, 1)), int(luaL_checkinteger(L, 2))));
                return 1;
            },
            1);
        lua_setglobal(L, "lit");
        // click(x, y): a press and a release routed by the stage.
        lua_register(L, "click", [](lua_State* L) -> int {
            const engine::Vector2 at(float(luaL_checknumber(L, 1)), float(luaL_checknumber(L, 2)));
            // Press and release share the position and the pointer index, so that together they
            // make one click. Each is a fresh event, carrying no state over from the other.
            for (int type : {int(engine::TouchEvent::TOUCH_DOWN), int(engine::TouchEvent::TOUCH_UP)}) {
                engine::TouchEvent event(type, true, at);
                event.index = 1;
                Stage::instance()->handleEvent(&event);
            }
            return 0;
        });
        // stack(): where the stack is now; the difference of two is what
        // the calls between them took.
        lua_register(L, "stack", [](lua_State* L) -> int {
            // The stack grows downwards here, so a deeper call gives a smaller number. Chunks
            // therefore keep the minimum and compute start - deepest.
            lua_pushinteger(L, stackHere());
            return 1;
        });
        // These globals serve all the chunks. In growChain, levels starts at 1 for the given actor
        // and rises only after setParent has succeeded, so when the error comes it is the size of
        // the tree, and at is still the last actor attached. raises searches for plain text, not a
        // pattern. withinBudget also requires more than 0: a callback that never ran leaves start
        // - start, which is 0, and fails.
        run(R"(
            W, H = 40, 30
            -- A chain of `levels` actors, each of the whole size; its top and bottom.
            function chainOf(levels)
                local top = oxy.Actor():setSize(W, H)
                local bottom = top
                for i = 2, levels do
                    local a = oxy.Actor():setSize(W, H)
                    a:setParent(bottom)
                    bottom = a
                end
                return top, bottom
            end
            function tooDeep(operation)
                return operation .. ": the actor tree would be deeper than " .. BOUND .. " levels"
            end
            -- Runs fn, which must raise `text`.
            function raises(text, fn)
                local ok, err = pcall(fn)
                assert(not ok, "no error, expected: " .. text)
                assert(tostring(err):find(text, 1, true), "error '" .. tostring(err) .. "', expected: " .. text)
            end
            -- Grows a chain from `start` by one actor at a time, 100,000 asked:
            -- upwards (each new actor becomes the parent of the chain) or
            -- downwards (the child of its bottom). The depth error must stop
            -- it once the tree has BOUND levels; the chain's new end.
            function growChain(start, upwards)
                local levels, at = 1, start
                raises(tooDeep("setParent"), function()
                    for i = 1, 100000 do
                        local a = oxy.Actor():setSize(W, H)
                        if upwards then at:setParent(a) else a:setParent(at) end
                        at = a
                        levels = levels + 1
                    end
                end)
                assert(levels == BOUND, levels)
                return at
            end
            -- Puts a chain under the stage; its top and bottom.
            function onStage(top, bottom)
                top:setParent(oxy.getStage())
                return top, bottom
            end
            function withinBudget(what, used)
                assert(used > 0 and used < STACK_BUDGET, what .. " took " .. used .. " bytes of stack")
            end
        )");
    }
    void TearDown() override {
        // gtest calls TearDown after a skipped SetUp too, when this fixture has made no stage.
        if (Stage::instance()) {
            // The children are removed while the stage is still the current one, and both steps
            // come before the base fixture's teardown.
            Stage::instance()->removeChildren();
            Stage::setInstance(nullptr);
        }
        LuaDrawing::TearDown();
    }
};

// One row of the table. The first two texts only label a failure in the trace; what is really
// checked stands in the chunk.
struct Case {
    const char* name;
    // The bound it works within or the error it raises.
    const char* gives;
    const char* chunk;
};

// The stage counts as a level: a chain of BOUND - 1 under it reaches the bound, and so does one of
// BOUND - 2 with a box at its bottom. A chain of BOUND levels is refused there, while its part
// below the top fits. In the sliding case the view is at level BOUND - 2, and a content of one
// level fits but one of two doesn't, so the view uses a further level between itself and its
// content. A chunk that puts a tree on the stage must take it off again, because the next one uses
// the same stage.
const Case kCases[] = {
    {"a chain built bottom-up, 100,000 asked", "setParent: the actor tree would be deeper than N levels", R"(
        local top = growChain(oxy.ColorRectSprite():setSize(W, H):setColor("red"), true)
        -- Under the stage it would be one level deeper; its lower part fits.
        raises(tooDeep("setParent"), function() top:setParent(oxy.getStage()) end)
        local lower = top:getFirstChild()
        lower:setParent(oxy.getStage())
        frame()
        assert(lit(5, 5), "the bottom of the chain draws")
        lower:destroy()
        top, lower = nil, nil
        collectgarbage()
    )"},
    {"a chain built top-down from the stage, 100,000 asked", "setParent: the actor tree would be deeper than N levels",
     R"(
        local bottom = growChain(oxy.getStage(), false)
        assert(bottom:getParent() ~= nil)
        oxy.getStage():getFirstChild():destroy()
        assert(bottom:getParent() == nil)
    )"},
    {"a click through a tree at the bound", "routed down and bubbled up within the stack budget", R"(
        local top, bottom = onStage(chainOf(BOUND - 1))
        local start, deepest, heard = stack(), nil, {}
        local function note(who) deepest = math.min(deepest or start, stack()) heard[#heard + 1] = who end
        bottom:addOnClick(note, "bottom")
        oxy.getStage():addOnClick(note, "stage")
        click(5, 5)
        withinBudget("a click", start - deepest)
        -- Every actor the press passed gets its own click, the topmost first.
        assert(table.concat(heard, " ") == "stage bottom", table.concat(heard, " "))
        top:destroy()
    )"},
    {"a frame of a tree at the bound", "updated and drawn within the stack budget", R"(
        local top, bottom = chainOf(BOUND - 2)
        local box = oxy.ColorRectSprite():setSize(W, H):setColor("red"):setParent(bottom)
        onStage(top)
        local start, deepest = stack(), nil
        local tween = oxy.Tween():setDuration(1000)
        tween:addUpdateCallback(function() deepest = math.min(deepest or start, stack()) end)
        box:addTween(tween)
        frame()
        withinBudget("an update", start - (deepest or start))
        assert(lit(5, 5), "the bottom draws")
        top:destroy()
    )"},
    {"disabling the top of a tree at the bound", "passed down within the stack budget", R"(
        local top, bottom = onStage(chainOf(BOUND - 1))
        local start, deepest = stack(), nil
        bottom:setObj(1):addOnChangeAbsEnabled(function() deepest = math.min(deepest or start, stack()) end)
        top:setEnabled(false)
        withinBudget("disabling", start - (deepest or start))
        assert(not bottom:isAbsEnabled())
        top:destroy()
    )"},
    {"a subtree of h levels under the d-th level", "d + h up to N works; more raises the depth error", R"(
        for _, shape in ipairs({{1, BOUND - 1}, {BOUND - 1, 1}, {BOUND // 2, BOUND - BOUND // 2}, {3, BOUND - 3}}) do
            local d, h = shape[1], shape[2]
            local top, parent = chainOf(d)
            local fits = chainOf(h)
            fits:setParent(parent)
            assert(fits:getParent() ~= nil, d .. " + " .. h)
            fits:setParent(nil)
            local over = chainOf(h + 1)
            raises(tooDeep("setParent"), function() over:setParent(parent) end)
            assert(over:getParent() == nil and parent:getFirstChild() == nil, "a refused call changes nothing")
        end
    )"},
    {"an unattached chain at the bound released", "works within N levels", R"(
        local top = chainOf(BOUND)
        top = nil
        collectgarbage(); collectgarbage()
        local again = chainOf(BOUND)
        again:destroy()
    )"},
    {"destroy of a chain at the bound with a listener at each level", "works within N levels", R"(
        local top, bottom = chainOf(BOUND - 1)
        local a = top
        while a do a:addOnClick(function() end):setObj(true) a = a:getFirstChild() end
        top:setParent(oxy.getStage())
        frame()
        top:destroy()
        assert(top:getParent() == nil and top:getFirstChild() == nil and bottom:getObj() == nil)
    )"},
    {"a sliding actor's content", "setContent: the actor tree would be deeper than N levels", R"(
        local view = oxy.SlidingActor():setSize(W, H)
        local top, bottom = chainOf(BOUND - 3)
        view:setParent(bottom)
        local kept = oxy.Actor():setName("kept")
        view:setContent(kept)
        raises(tooDeep("setContent"), function() view:setContent(chainOf(2)) end)
        assert(view:getContent():getName() == "kept", "a refused content leaves the old one")
        raises("setContent: can't add an actor to itself or to its own subtree", function() view:setContent(top) end)
        assert(view:getContent():getName() == "kept")
        view:setContent(oxy.Actor():setName("fits"))
        assert(view:getContent():getName() == "fits")
    )"},
};

TEST_F(DeepTrees, EachCaseGivesItsBoundOrItsErrorAndTheWorldGoesOn) {
    // The cases share one world, so damage done by one can also show in a later one; the trace
    // names the case that was running.
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + " gives " + c.gives);
        run(c.chunk);
        // Collecting first releases what the case dropped, so faults in that release come out
        // here. The stage has no tree left, so the lit pixel can only come from the new box.
        run(R"(
            collectgarbage()
            local box = oxy.ColorRectSprite():setSize(W, H):setColor("red"):setParent(oxy.getStage())
            frame()
            assert(lit(5, 5), "a new actor on the stage draws")
            box:destroy()
        )");
    }
}

}  // namespace
