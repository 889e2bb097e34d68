// oxy.Actor: the addOn... methods. Each installs a Lua handler for one
// engine event id through the world's listener owner; the change methods
// first switch the actor's change event on, since the engine setters only
// dispatch the kinds an actor asked for.
#include <cstdint>

#include "engine/scene/event_ids.h"
#include "lua/events/event_dispatcher_lua.h"
#include "lua/scene/actor_lua.h"
#include "lua/scene/actor_lua_members.h"

namespace engine {
namespace {

struct ListenerMethod {
    const char* name;
    int eventId;
    uint16_t changeBit;  // 0: none to switch on
};

// "NEOM" and "LOEN", lowest byte first: absolute-enabled and enabled changed.
constexpr int kAbsEnabledChanged = 0x4E454F4D;
constexpr int kEnabledChanged = 0x4E454F4C;

constexpr ListenerMethod kListenerMethods[] = {
    {"addOnClick", event_ids::CLICK, 0},
    {"addOnTouchEnter", event_ids::OVER, 0},
    {"addOnTouchExit", event_ids::OUT, 0},
    {"addOnTouchMove", event_ids::MOVE, 0},
    {"addOnTouchDown", event_ids::TOUCH_DOWN, 0},
    {"addOnTouchUp", event_ids::TOUCH_UP, 0},
    {"addOnWheelDown", event_ids::WHEEL_DOWN, 0},
    {"addOnWheelUp", event_ids::WHEEL_UP, 0},
    {"addOnChangeAbsEnabled", kAbsEnabledChanged, 0},
    {"addOnChangeEnabled", kEnabledChanged, 0},
    {"addOnChangePosition", event_ids::ACTOR_POSITION_CHANGED, Actor::change_position},
    {"addOnChangeSize", event_ids::ACTOR_SIZE_CHANGED, Actor::change_size},
    {"addOnChangeAlpha", event_ids::ACTOR_ALPHA_CHANGED, Actor::change_alpha},
    {"addOnChangeAnchor", event_ids::ACTOR_ANCHOR_CHANGED, Actor::change_anchor},
    {"addOnChangeParent", event_ids::ACTOR_PARENT_CHANGED, Actor::change_parent},
    {"addOnChangePriority", event_ids::ACTOR_PRIORITY_CHANGED, Actor::change_priority},
    {"addOnChangeRotate", event_ids::ACTOR_ROTATION_CHANGED, Actor::change_rotation},
    {"addOnChangeScale", event_ids::ACTOR_SCALE_CHANGED, Actor::change_scale},
};

}  // namespace

void bindActorEvents(ActorLuaClass& c, luaUnit::OxyEventDispatcher* owner) {
    for (const ListenerMethod& method : kListenerMethods) {
        const int eventId = method.eventId;
        const uint16_t bit = method.changeBit;
        c.addFunction(method.name, [owner, eventId, bit](lua_State* L) -> int {
            Actor* a = luaUnit::actorArgument(L, 1);
            if (bit)
                a->enableChangeEvents(bit);
            return owner->setTouchEvent(eventId, a, L, LuaIntf::LuaRef::fromStack(L, 2),
                                        LuaIntf::LuaRef::fromStack(L, 3));
        });
    }
}

}  // namespace engine
