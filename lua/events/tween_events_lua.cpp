// oxy.TweenEventLoop and oxy.TweenEventUpdate: what loop and update handlers
// receive, with the step's time, its length and the tween.
#include "lua/events/tween_events_lua.h"

#include "engine/scene/event.h"
#include "engine/scene/tween.h"
#include "engine/scene/tween_events.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/base_lua_class.h"

namespace lua::events {
namespace {

// getTween hands out a counted reference: a script that keeps the value
// keeps the tween, so the value never refers to a destroyed tween.
template <class E>
void bindTweenEvent(lua_State* L, const char* name) {
    LuaIntf::LuaBinding(L)
        .beginModule("oxy")
        .beginExtendClass<E, engine::Event>(name)
        .addFunction("getDTime", [](E* e) { return e->getDTime(); })
        .addFunction("getTime", [](E* e) { return e->getTime(); })
        .addFunction("getTween", [](E* e) { return engine::intrusive_ptr<engine::Tween>(e->getTween()); })
        .endClass()
        .endModule();
}

}  // namespace

void TweenEventLoopClass::init() { bindTweenEvent<engine::TweenEventLoop>(state, "TweenEventLoop"); }

void TweenEventUpdateClass::init() { bindTweenEvent<engine::TweenEventUpdate>(state, "TweenEventUpdate"); }

}  // namespace lua::events
