// oxy.TweenQueue: a tween that plays a list of tweens one after another on
// its own client; as a tween it answers every oxy.Tween member too.
#include "lua/events/tween_queue_lua.h"

#include "engine/scene/tween.h"
#include "engine/scene/tween_queue.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/base_lua_class.h"

namespace lua::events {
namespace {

// The tween held by the value at `index`, or null for anything that is not a
// live object of oxy.Tween or a class below it.
engine::Tween* tweenOrNull(lua_State* L, int index) {
    if (!LuaIntf::isObjectOf(L, index, LuaIntf::classKeyOf<engine::Tween>()))
        return nullptr;
    auto* wrapper = static_cast<LuaIntf::CppObject*>(lua_touserdata(L, index));
    return static_cast<engine::Tween*>(wrapper->objectPtr());
}

// oxy.TweenQueue(...): the tweens among the arguments, in order; every
// other argument is passed over without an error.
int makeQueue(lua_State* L) {
    engine::intrusive_ptr<engine::TweenQueue> queue(new engine::TweenQueue());
    const int top = lua_gettop(L);
    for (int i = 2; i <= top; ++i) {
        if (engine::Tween* tween = tweenOrNull(L, i))
            queue->add(engine::intrusive_ptr<engine::Tween>(tween));
    }
    LuaIntf::pushValue(L, queue);
    return 1;
}

}  // namespace

void TweenQueueClass::init() {
    using namespace engine;
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginExtendClass<TweenQueue, Tween>("TweenQueue")
        .addConstructor(&makeQueue)
        .addChained("add",
                    [](TweenQueue* queue, Tween* tween, lua_State* L) {
                        switch (queue->refusalOf(tween)) {
                        case TweenQueue::Refusal::HoldsThisQueue:
                            luaL_error(L, "add: the tween is or holds this queue, which would play itself without end");
                            break;
                        case TweenQueue::Refusal::TooDeep:
                            luaL_error(L, "add: queues nest %d deep at most", TweenQueue::kMaxNesting);
                            break;
                        default:
                            break;
                        }
                        queue->add(intrusive_ptr<Tween>(tween));
                    })
        .endClass()
        .endModule();
}

}  // namespace lua::events
