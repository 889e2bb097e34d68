// oxy.Actor: the addOn... methods. Each installs a Lua handler for one
// engine event id through the world's listener owner; the change methods
// first switch the actor's change event on, since the engine setters only
// dispatch the kinds an actor asked for.
#include <cstdint>

#include "engine/scene/event_ids.h"
#include "lua/events/event_dispatcher_lua.h"
#include "lua/scene/actor_lua.h"
#include "lua/scene/actor_lua_members.h"

namespace lua::scene {
namespace {

struct ListenerMethod {
    const char* name;
    int eventId;
    uint16_t changeBit;  // 0: none to switch on
};

constexpr ListenerMethod kListenerMethods[] = {
    {"addOnClick", engine::event_ids::CLICK, 0},
    {"addOnTouchEnter", engine::event_ids::OVER, 0},
    {"addOnTouchExit", engine::event_ids::OUT, 0},
    {"addOnTouchMove", engine::event_ids::MOVE, 0},
    {"addOnTouchDown", engine::event_ids::TOUCH_DOWN, 0},
    {"addOnTouchUp", engine::event_ids::TOUCH_UP, 0},
    {"addOnWheelDown", engine::event_ids::WHEEL_DOWN, 0},
    {"addOnWheelUp", engine::event_ids::WHEEL_UP, 0},
    {"addOnChangeAbsEnabled", kAbsEnabledChanged, 0},
    {"addOnChangeEnabled", kEnabledChanged, 0},
    {"addOnChangePosition", engine::event_ids::ACTOR_POSITION_CHANGED, engine::Actor::kChangePosition},
    {"addOnChangeSize", engine::event_ids::ACTOR_SIZE_CHANGED, engine::Actor::kChangeSize},
    {"addOnChangeAlpha", engine::event_ids::ACTOR_ALPHA_CHANGED, engine::Actor::kChangeAlpha},
    {"addOnChangeAnchor", engine::event_ids::ACTOR_ANCHOR_CHANGED, engine::Actor::kChangeAnchor},
    {"addOnChangeParent", engine::event_ids::ACTOR_PARENT_CHANGED, engine::Actor::kChangeParent},
    {"addOnChangePriority", engine::event_ids::ACTOR_PRIORITY_CHANGED, engine::Actor::kChangePriority},
    {"addOnChangeRotate", engine::event_ids::ACTOR_ROTATION_CHANGED, engine::Actor::kChangeRotation},
    {"addOnChangeScale", engine::event_ids::ACTOR_SCALE_CHANGED, engine::Actor::kChangeScale},
};

}  // namespace

void bindActorEvents(ActorLuaClass& c, lua::events::OxyEventDispatcher* owner) {
    for (const ListenerMethod& method : kListenerMethods) {
        const int eventId = method.eventId;
        const uint16_t bit = method.changeBit;
        c.addFunction(method.name, [owner, eventId, bit](lua_State* L) -> int {
            engine::Actor* a = actorArgument(L, 1);
            if (bit)
                a->enableChangeEvents(bit);
            return owner->setTouchEvent(eventId, a, L, 2);
        });
    }
}

}  // namespace lua::scene
