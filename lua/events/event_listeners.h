#pragma once
// The bridge through which scripts attach Lua handlers to engine event
// dispatchers. An owner (one per script world and kind: the world's
// "EventDispatcher" binding, the application events) records every listener
// it added, so that all of them are removed when the world goes away and no
// handler of a released world is ever called.
//
// A handler is called as handler(data, event) (some kinds of event add two
// values after the event, see setTouchEvent) in the world's current state;
// the event arrives as the most derived registered Lua class of its engine
// type and is valid only during that call (later use raises a Lua error).
#include <lua.hpp>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "lua/kit/lua_kit.h"

namespace engine {
class Event;
class EventDispatcher;
class Tween;
}  // namespace engine

namespace luaUnit {
class LuaContext;
}

namespace lua::events {

namespace detail {
struct ListenerTable;
}

class EventListenerOwner {
public:
    EventListenerOwner();
    virtual ~EventListenerOwner();
    EventListenerOwner(const EventListenerOwner&) = delete;
    EventListenerOwner& operator=(const EventListenerOwner&) = delete;

    // Adds a listener for `eventId` on `dispatcher` (not null) that calls
    // the handler at `handlerIndex` of L with the data after it (none when
    // left out). Pushes the value at index 1 of L (the receiver) and the new
    // listener id; returns 2. A handler that cannot be called (left out,
    // nil, any value but a function or one with "__call") is refused at
    // once with the argument error of LuaIntf::checkHandler.
    int setTouchEvent(int eventId, engine::EventDispatcher* dispatcher, lua_State* L, int handlerIndex);
    // The same for a kind of event that tells its handlers more than the
    // event: `details` makes two values from the event at each dispatch,
    // handed to the handler after it, as handler(data, event, first, second)
    // (an empty reference is nil). Handlers that take two arguments are
    // called as before.
    using EventDetails =
        std::function<std::pair<LuaIntf::LuaRef, LuaIntf::LuaRef>(lua_State* L, engine::Event* event)>;
    int setTouchEvent(int eventId, engine::EventDispatcher* dispatcher, lua_State* L, int handlerIndex,
                      EventDetails details);

    // Removes this owner's listeners on `dispatcher`: those of handler
    // `first` with data `second` when `first` is a function, else the one
    // whose id is the integer `first`. Pushes the receiver (index 1 of L) and
    // the number removed; returns 2. Any other `first` raises a Lua error.
    int removeTouchEvent(engine::EventDispatcher* dispatcher, lua_State* L, const LuaIntf::LuaRef& first,
                         const LuaIntf::LuaRef& second);

    // Removes every listener this owner added, smallest key first.
    void removeAllListeners();
    std::size_t listenerCount() const;

    // Listeners on tweens that have ended (finished and in no list) are
    // dropped: a handler that refers to its own tween would otherwise keep
    // the tween and itself alive for the world's whole life.
    void dropFinishedTweenListeners();

protected:
    // Binds the owner to its world; called from the binding's init.
    void openListeners(luaUnit::LuaContext* context, lua_State* mainState);
    // Removes every listener and refuses further Lua calls; from teardown.
    void closeListeners();

private:
    std::shared_ptr<detail::ListenerTable> _table;
};

}  // namespace lua::events
