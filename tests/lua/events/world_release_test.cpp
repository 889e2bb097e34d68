// What a script world leaves behind when it goes, and what the host sees of
// it: listeners on engine objects that outlive the world, listeners that
// would keep their own tween alive, and the host's window events.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/script_source.h"
#include "engine/scene/event.h"
#include "engine/scene/event_dispatcher.h"
#include "engine/scene/tween.h"
#include "lua/events/event_dispatcher_lua.h"
#include "lua/world/lua_instance.h"
#include "tests/lua/events/world_helpers.h"
#include "tests/support/test_world_bindings.h"

namespace {

using events_test::eval;

// Builds the event on the stack with its target already set, so it is valid only during this call
// and a handler must not keep the pointer.
void dispatch(engine::EventDispatcher* dispatcher, int type) {
    engine::Event event(type);
    event.currentTarget = dispatcher;
    dispatcher->dispatchEvent(&event);
}

// Wraps the raw pointer in an intrusive_ptr for the push. The count lives in the object itself, so
// this joins the caller's count instead of starting a second one. lua_setglobal pops the value,
// which leaves the Lua stack as it was.
void setGlobal(luaUnit::LuaContext& world, const char* name, engine::EventDispatcher* dispatcher) {
    LuaIntf::pushValue(world.state(), engine::intrusive_ptr<engine::EventDispatcher>(dispatcher));
    lua_setglobal(world.state(), name);
}

TEST(WorldRelease, RemovesEveryLuaListenerFromObjectsThatOutliveIt) {
    engine::intrusive_ptr<engine::EventDispatcher> lasting(new engine::EventDispatcher());
    int engineCalls = 0;
    // The listener counts through a pointer to the local above, so it depends on no script world
    // and can still be checked after the world is gone.
    lasting->addEventListener(7, engine::EventCallback(&engineCalls, [](void* n, engine::Event*) { ++*static_cast<int*>(n); }));
    {
        auto world = events_test::makeWorld();
        setGlobal(*world, "lasting", lasting.get());
        // The chunk ends in "return 1" because eval turns a Lua error into text: any result but
        // "1" means that a registration failed. `calls` is a global so that a later eval can read
        // it.
        ASSERT_EQ(eval(*world, "calls = 0 "
                               "for i = 1, 3 do lasting:addEvent(7, function() calls = calls + 1 end, {i}) end "
                               "lasting:addEvent(8, print) return 1"),
                  "1");
        dispatch(lasting.get(), 7);
        EXPECT_EQ(eval(*world, "return calls"), "3");
        // One engine listener, three Lua listeners for type 7 and one for type 8 make 5.
        EXPECT_EQ(lasting->getListenersCount(), 5);
    }
    // Only the engine's own listener is left, and no handler of the old world runs.
    EXPECT_EQ(lasting->getListenersCount(), 1);
    // The first dispatch brought engineCalls to 1 and this one makes it 2. Type 8 had only a Lua
    // listener, so the next dispatch adds nothing.
    dispatch(lasting.get(), 7);
    dispatch(lasting.get(), 8);
    EXPECT_EQ(engineCalls, 2);
}

TEST(WorldRelease, AnObjectThatDiesFirstLeavesNoEntryBehind) {
    auto world = events_test::makeWorld();
    auto* owner = world->findClassAs<lua::events::OxyEventDispatcher>(lua::events::OxyEventDispatcher::className());
    ASSERT_NE(owner, nullptr);
    // Compared as a difference, so entries the world may already hold do not matter.
    const std::size_t before = owner->listenerCount();
    // The local is cleared before collecting, since a live local would keep the dispatcher
    // reachable. Two collections are run because Lua finalises an object in one cycle and frees
    // its memory in a later one.
    ASSERT_EQ(eval(*world, "local d = oxy.EventDispatcher() d:addEvent(1, print) d:addEvent(2, print) d = nil "
                           "collectgarbage() collectgarbage() return 1"),
              "1");
    EXPECT_EQ(owner->listenerCount(), before);
}

TEST(WorldRelease, TweensThatEndedLetGoOfHandlersThatReferToThem) {
    auto world = events_test::makeWorld();
    auto* app = world->findClassAs<luaUnit::AppEventsBinding>(luaUnit::kAppEventsClassName);
    ASSERT_NE(app, nullptr);
    // The live count is static and so shared by the whole process; the test checks only the change
    // from here.
    const int baseline = engine::Tween::getLiveCount();
    // Both handlers capture `t`, so the tween holds handlers that hold the tween. The `do` block
    // ends the script's own local, leaving that cycle as what keeps it. A result of "1" means the
    // done handler ran once and saw one loop.
    ASSERT_EQ(eval(*world, "actor = test.Actor() done = 0 "
                           "do local t = oxy.Tween():setDuration(10) "
                           "t:addDoneCallback(function() done = done + t:getLoops() end) "
                           "t:addUpdateCallback(function() local _ = t end) "
                           "actor:addTween(t) end "
                           "actor:update(0, 20) actor:update(20, 20) "
                           "collectgarbage() collectgarbage() return done"),
              "1");
    // Ended, out of the holder, and only its own handlers hold it.
    EXPECT_EQ(engine::Tween::getLiveCount(), baseline + 1);
    // This step must come before the next collection: the two collections above left the tween
    // alive, and only after this call is the count expected to return to the baseline.
    app->onUpdate();
    eval(*world, "collectgarbage() collectgarbage()");
    EXPECT_EQ(engine::Tween::getLiveCount(), baseline);
}

// A child tween ends once in each pass of its queue, yet it will be played again, so having ended
// must not cost it its handlers while the queue still holds it.
TEST(WorldRelease, TweensStillInAQueueKeepTheirListeners) {
    auto world = events_test::makeWorld();
    auto* app = world->findClassAs<luaUnit::AppEventsBinding>(luaUnit::kAppEventsClassName);
    ASSERT_EQ(eval(*world, "actor = test.Actor() passes = 0 "
                           "child = oxy.Tween():setDuration(10) "
                           "child:addDoneCallback(function() passes = passes + 1 end) "
                           "q = oxy.TweenQueue(child, oxy.Tween():setDuration(10)):setLoops(3) "
                           "actor:addTween(q) return 1"),
              "1");
    // One pass lasts 10 + 10 = 20 and three passes last 60; ten frames of 10 cover 100, enough for
    // the whole queue. Calling onUpdate after every frame gives the release step a chance to run
    // between the child's passes.
    for (int frame = 0; frame < 10; ++frame) {
        eval(*world, "actor:update(" + std::to_string(frame * 10) + ", 10)");
        app->onUpdate();
    }
    EXPECT_EQ(eval(*world, "return passes"), "3");
}

// Finalisers that run as the world closes, each making a tween and adding
// listeners of the three kinds (a tween's, a dispatcher's, an actor's): the
// closing world takes none of them, and what the finalisers made is freed
// with it.
TEST(WorldRelease, FinalisersThatAddListenersAsTheWorldClosesAreRefusedAndWhatTheyMadeIsFreed) {
    // Made before the world's scope, so it is still there for the finalisers to reach and for the
    // count to be read afterwards.
    engine::intrusive_ptr<engine::EventDispatcher> lasting(new engine::EventDispatcher());
    const int tweens = engine::Tween::getLiveCount();
    {
        auto world = events_test::makeWorld();
        setGlobal(*world, "lasting", lasting.get());
        // The global `keep` holds the three tables until the world closes, which is when their
        // finalisers run. `__gc` is in the metatable before setmetatable is called, as Lua needs
        // to mark an object for finalising. Each registration has its own pcall, so a refused one
        // does not stop the steps after it.
        ASSERT_EQ(eval(*world, "keep = {} "
                               "for i = 1, 3 do keep[i] = setmetatable({}, {__gc = function() "
                               "local f = function() end "
                               "pcall(lasting.addEvent, lasting, 5, f) "
                               "local t = oxy.Tween() pcall(t.addDoneCallback, t, f) "
                               "local a = test.Actor() pcall(a.addOnClick, a, f) "
                               "end}) end return #keep"),
                  "3");
    }
    // No engine listener was added here, so the count must be 0; a single accepted addEvent would
    // show.
    EXPECT_EQ(lasting->getListenersCount(), 0);
    EXPECT_EQ(engine::Tween::getLiveCount(), tweens);
}

TEST(HostWindowEvents, ReachTheWorldsListenersThroughTheInstance) {
    // Called before the instance is constructed, so that the bindings are in place when it makes
    // its world.
    luaUnit::testing::useTestWorldBindings();
    LuaInstance instance(luaUnit::kMainWorldMask, base::ScriptSource::current());
    ASSERT_NE(instance.appEvents(), nullptr);
    auto& world = *instance.context();
    // `note` returns a handler that logs its tag, while the move and resize handlers log what they
    // read from the event, so the final text checks both delivery and values.
    ASSERT_EQ(eval(world, "log = {} local a = oxy.getAppEvents() "
                          "local function note(tag) return function(_, e) log[#log + 1] = tag end end "
                          "a:addOnUpdate(note('update')) a:addOnMinimize(note('minimize')) "
                          "a:addOnRestore(note('restore')) "
                          "a:addOnMove(function(_, e) local x, y = e:getWindowPosition() log[#log + 1] = 'move ' .. x .. ',' .. y end) "
                          "a:addOnResize(function(_, e) local w, h = e:getWindowSize() log[#log + 1] = 'resize ' .. w .. 'x' .. h end) "
                          "return 1"),
              "1");
    // The calls are made in another order than the handlers were added (update was added first),
    // so the log shows the order of the host's calls. The negative x checks that the sign survives
    // the way to Lua.
    instance.onMinimize();
    instance.onRestore();
    instance.onMove(-5, 40);
    instance.onResize(1920, 1080);
    instance.update();
    EXPECT_EQ(eval(world, "return table.concat(log, '; ')"),
              "minimize; restore; move -5,40; resize 1920x1080; update");
}

}  // namespace
