// oxy.Tween and the ease table oxy.Ease. A tween made here animates no
// property: it advances, eases and raises its events, which scripts use as
// a timer with callbacks and as a step of a tween queue.
//
// In Lua, oxy.Tween extends oxy.EventDispatcher directly, although the world
// builds it after oxy.TweensHolder: an engine tween is not a tween holder,
// and a tween accepted where a holder (an actor) is expected would be read
// as the wrong kind of object.
#include "lua/events/tween_lua.h"

#include <stdexcept>

#include "engine/scene/elastic_ease.h"
#include "engine/scene/event_dispatcher.h"
#include "engine/scene/event_ids.h"
#include "engine/scene/tween.h"
#include "engine/scene/tweens_holder.h"
#include "lua/events/checked_tween.h"
#include "lua/events/event_dispatcher_lua.h"
#include "lua/events/tween_arguments.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/base_lua_class.h"
#include "lua/world/lua_context.h"

namespace lua::events {
namespace {

namespace args = tween_args;

// One constant of oxy.Ease: the key a script writes and the number it then passes to setEase or
// calcEase.
struct EaseName {
    const char* name;
    // Not an index into the table: after "count" at 38 the numbers resume at 101 for the elastic
    // eases.
    int value;
};

// In the order the table is filled.
constexpr EaseName kEaseNames[] = {
    {"unknown", 0},        {"linear", 1},          {"inQuad", 2},          {"outQuad", 3},
    {"inOutQuad", 4},      {"outInQuad", 5},       {"inCubic", 6},         {"outCubic", 7},
    {"inOutCubic", 8},     {"outInCubic", 9},      {"inQuart", 10},        {"outQuart", 11},
    {"inOutQuart", 12},    {"outInQuart", 13},     {"inQuint", 14},        {"outQuint", 15},
    {"inOutQuint", 16},    {"outInQuint", 17},     {"inSin", 18},          {"outSin", 19},
    {"inOutSin", 20},      {"outInSin", 21},       {"inExpo", 22},         {"outExpo", 23},
    {"inOutExpo", 24},     {"outInExpo", 25},      {"inCirc", 26},         {"outCirc", 27},
    {"inOutCirc", 28},     {"outInCirc", 29},      {"inBack", 30},         {"outBack", 31},
    {"inOutBack", 32},     {"outInBack", 33},      {"inBounce", 34},       {"outBounce", 35},
    {"inOutBounce", 36},   {"outInBounce", 37},    {"count", 38},          {"inElastic", 101},
    {"outElastic", 102},   {"inOutElastic", 103},  {"inElastic_2", 104},   {"outElastic_2", 105},
    {"inOutElastic_2", 106},
};
// Stops the build when an entry is added or dropped without this count being changed: 39 entries
// for 0 to 38 and 6 for 101 to 106 make 45. It checks the count alone, not the values.
static_assert(sizeof(kEaseNames) / sizeof(kEaseNames[0]) == 45);

// The receiver of a method call, from slot 1. The pointer is bare and holds no reference, so
// complete and start wrap it in an intrusive_ptr before they call the engine.
engine::Tween* self(lua_State* L) { return LuaIntf::CppObject::fetch<engine::Tween>(L, 1); }

// The client argument: an actor (any tween holder) object.
engine::TweensHolder* holderArgument(lua_State* L, int index) {
    // Has no case for nil: setClient tests for it before coming here, while start passes on
    // whatever it was given.
    return LuaIntf::CppObject::fetch<engine::TweensHolder>(L, index);
}

}  // namespace

// Finds the listener owner before it touches the Lua state, so a world without one throws while
// oxy.Tween and oxy.Ease are still unbound. The dispatcher's binding must therefore be entered in
// the context earlier than this one.
void TweenClass::init() {
    using namespace engine;
    // The setter is static and concerns the Tween class, not this Lua state; an init in another
    // world passes the same function again.
    Tween::setCustomEaseFunction(&elasticEase);
    // A null context and a context without the binding both end as null here, so the one test
    // below covers both.
    eventDispatcher = context ? context->findClassAs<OxyEventDispatcher>(
                                    OxyEventDispatcher::className())
                              : nullptr;
    if (!eventDispatcher)
        throw std::logic_error("Tween: the world has no EventDispatcher binding");
    // A local copy lets the callback closures capture the pointer by value instead of capturing
    // this. They keep it as long as the Lua functions exist, so the dispatcher's binding has to
    // live at least that long.
    OxyEventDispatcher* owner = eventDispatcher;

    LuaIntf::LuaBinding binding(state);
    LuaIntf::Module oxy = binding.beginModule("oxy");
    LuaIntf::Module ease = oxy.beginModule("Ease");
    for (const EaseName& entry : kEaseNames)
        ease.addConstant(entry.name, static_cast<lua_Integer>(entry.value));

    // Works in two stages: the outer call fixes the event id while binding, and the function it
    // returns runs on each Lua call, with the tween in slot 1 and the handler from slot 2. The
    // three add...Callback members differ only in that id, and what setTouchEvent returns is the
    // number of Lua results.
    auto callback = [owner](int eventId) {
        return [owner, eventId](lua_State* L) -> int {
            Tween* tween = self(L);
            return owner->setTouchEvent(eventId, tween, L, 2);
        };
    };

    oxy.beginExtendClass<Tween, EventDispatcher>("Tween")
        .addConstructor([] { return intrusive_ptr<Tween>(new Tween()); })
        .addFunction("getLoops", [](const Tween* t) { return t->getLoops(); })
        .addFunction("getDuration", [](const Tween* t) { return t->getDuration(); })
        .addFunction("getElapsed", [](const Tween* t) { return args::elapsedMs(t->getElapsed()); })
        .addFunction("getDelay", [](const Tween* t) { return t->getDelay(); })
        .addFunction("getClient", [](const Tween* t) { return t->getClient(); })
        .addFunction("getPercent", [](const Tween* t) { return t->getPercent(); })
        .addFunction("isStarted", [](const Tween* t) { return t->isStarted(); })
        .addFunction("isDone", [](const Tween* t) { return t->isDone(); })
        .addFunction("busy", [](const Tween* t) { return t->busy(); })
        .addFunction("isUnique", [](const Tween* t) { return t->isUnique(); })
        .addChained("setUnique", [](Tween* t, bool unique) { t->setUnique(unique); })
        .addChained("setDelay", [](Tween* t, lua_Number ms) { t->setDelay(args::roundMs(ms)); })
        .addChained("setLoops", [](Tween* t, lua_Integer loops) { t->setLoops(args::low32(loops)); })
        .addChained("setDuration", [](Tween* t, lua_Number ms) { t->setDuration(args::roundMs(ms)); })
        .addFunction("setClient",
                     [](lua_State* L) -> int {
                         Tween* tween = self(L);
                         // Nil and a missing argument both mean no client, so null reaches the
                         // check and the setter below.
                         TweensHolder* client = lua_isnoneornil(L, 2) ? nullptr : holderArgument(L, 2);
                         // Comes before the setter, and its result is not used: a refusal has to
                         // leave by an error, which keeps the tween's present client.
                         refuseMismatchedTween(L, tween, client, "setClient");
                         tween->setClient(client);
                         // Cuts the stack down to the receiver, so the one result returned is the
                         // tween itself and calls can be chained.
                         lua_settop(L, 1);
                         return 1;
                     })
        .addChained("setTwoSides", [](Tween* t, bool twoSides) { t->setTwoSides(twoSides); })
        .addChained("setDetachActor", [](Tween* t, bool detach) { t->setDetachActor(detach); })
        .addFunction("complete",
                     [](lua_State* L) -> int {
                         // Counted for the whole call, because completing can raise events whose
                         // Lua handlers drop the last other reference to the tween.
                         intrusive_ptr<Tween> tween(self(L));
                         // Without a number the engine gets the marker instead of a time. A number
                         // is rounded first, so complete(2.5) passes 3 and complete(0.4) passes 0.
                         const int ms = lua_isnoneornil(L, 2) ? Tween::kCompleteMarker
                                                              : args::roundMs(luaL_checknumber(L, 2));
                         tween->complete(ms);
                         lua_settop(L, 1);
                         return 1;
                     })
        .addFunction("start",
                     [](lua_State* L) -> int {
                         // Held for the same reason as in complete: starting may run Lua that lets
                         // go of the tween.
                         intrusive_ptr<Tween> tween(self(L));
                         TweensHolder* client = holderArgument(L, 2);
                         // The pair is checked before the start, so a refused client never sees
                         // the tween run.
                         refuseMismatchedTween(L, tween.get(), client, "start");
                         tween->start(client);
                         lua_settop(L, 1);
                         return 1;
                     })
        .addChained("reset", [](Tween* t) { t->reset(); })
        .addChained("setEase", [](Tween* t, lua_Integer ease) { t->setEase(args::low32(ease)); })
        .addFunction("getEase", [](const Tween* t) { return static_cast<lua_Integer>(static_cast<uint32_t>(t->getEase())); })
        .addChained("setTimeAccel", [](Tween* t, float factor) { t->setTimeAccel(factor); })
        .addFunction("getTimeAccel", [](const Tween* t) { return t->getTimeAccel(); })
        .addFunction("addDoneCallback", callback(event_ids::TWEEN_DONE))
        .addFunction("addUpdateCallback", callback(event_ids::TWEEN_UPDATE))
        .addFunction("addLoopCallback", callback(event_ids::TWEEN_LOOP))
        .addStaticFunction("calcEase", [](lua_Integer ease, float t) { return Tween::calcEase(args::low32(ease), t); })
        .endClass();
}

}  // namespace lua::events
