/*
 * Fills the registry with the event classes of the script worlds. Each entry pairs a binding class
 * with its Lua name, the name of the class it builds on (empty for a root) and the mask of worlds
 * that receive it.
 */
#include "lua/events/events_bindings.h"

#include "lua/events/app_events_lua.h"
#include "lua/events/clock_lua.h"
#include "lua/events/event_dispatcher_lua.h"
#include "lua/events/event_lua.h"
#include "lua/events/key_event_lua.h"
#include "lua/events/timer_lua.h"
#include "lua/events/touch_event_lua.h"
#include "lua/events/tween_events_lua.h"
#include "lua/events/tween_lua.h"
#include "lua/events/tween_queue_lua.h"
#include "lua/events/tweens_holder_lua.h"

namespace lua::events {

void registerEventsBindings(luaUnit::LuaClassRegistry& registry) {
    using luaUnit::kMainWorldMask;
    using luaUnit::kThreadWorldMask;
    // Every name given as second argument below was entered by an earlier line; keep that order
    // when a class is added.
    registry.addClass<OxyEventDispatcher>("EventDispatcher", "", kMainWorldMask);
    registry.addClass<TweensHolderClass>("TweensHolder", "EventDispatcher", kMainWorldMask);
    registry.addClass<TweenClass>("Tween", "TweensHolder", kMainWorldMask);
    registry.addClass<TweenQueueClass>("TweenQueue", "Tween", kMainWorldMask);
    registry.addClass<EventClass>("Event", "", kMainWorldMask);
    registry.addClass<TouchEventClass>("TouchEvent", "Event", kMainWorldMask);
    registry.addClass<KeyEventClass>("KeyEvent", "Event", kMainWorldMask);
    registry.addClass<OxyAppEvents>("AppEvents", "Event", kMainWorldMask);
    registry.addClass<TweenEventLoopClass>("TweenEventLoop", "Event", kMainWorldMask);
    registry.addClass<TweenEventUpdateClass>("TweenEventUpdate", "Event", kMainWorldMask);
    registry.addClass<ClockClass>("Clock", "", kMainWorldMask);
    // Timer's init also installs the time functions, so dropping the thread bit here would take
    // oxy.time from script threads along with the timers.
    registry.addClass<TimerClass>("Timer", "", kMainWorldMask | kThreadWorldMask);
}

}  // namespace lua::events
