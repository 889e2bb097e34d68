// oxy.TweenEventLoop and oxy.TweenEventUpdate: what loop and update handlers
// receive, with the step's time, its length and the tween.
#include "engine/scene/event.h"
#include "engine/scene/tween.h"
#include "engine/scene/tween_events.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/base_lua_class.h"
#include "lua/world/lua_class_registry.h"

namespace engine {
namespace {

// getTween hands out a counted reference: a script that keeps the value
// keeps the tween, so the value never refers to a destroyed tween.
template <class E>
void bindTweenEvent(lua_State* L, const char* name) {
    LuaIntf::LuaBinding(L)
        .beginModule("oxy")
        .beginExtendClass<E, Event>(name)
        .addFunction("getDTime", [](E* e) { return e->getDTime(); })
        .addFunction("getTime", [](E* e) { return e->getTime(); })
        .addFunction("getTween", [](E* e) { return intrusive_ptr<Tween>(e->getTween()); })
        .endClass()
        .endModule();
}

}  // namespace

class engine__TweenEventLoop : public luaUnit::BaseLuaClass {
public:
    void init() override { bindTweenEvent<TweenEventLoop>(state, "TweenEventLoop"); }
};

class engine__TweenEventUpdate : public luaUnit::BaseLuaClass {
public:
    void init() override { bindTweenEvent<TweenEventUpdate>(state, "TweenEventUpdate"); }
};

namespace {
const luaUnit::LuaClassRegistrar<engine__TweenEventLoop> kLoop("TweenEventLoop", "Event", luaUnit::kMainWorldMask);
const luaUnit::LuaClassRegistrar<engine__TweenEventUpdate> kUpdate("TweenEventUpdate", "Event",
                                                                   luaUnit::kMainWorldMask);
}  // namespace

}  // namespace engine
