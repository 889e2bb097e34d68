#include "lua/events/event_listeners.h"

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/event.h"
#include "engine/scene/event_callback.h"
#include "engine/scene/event_dispatcher.h"
#include "engine/scene/tween.h"
#include "lua/world/lua_context.h"

namespace lua::events {
namespace detail {

struct EventFunc;

using ListenerKey = std::pair<int, engine::EventDispatcher*>;

// What an owner shares with its listener records: a record can outlive a
// teardown while a running dispatch still holds its copy, and must then
// neither touch the map of a destroyed owner nor a closed Lua state.
struct ListenerTable {
    lua_State* mainState = nullptr;
    luaUnit::LuaContext* context = nullptr;
    bool open = false;
    std::map<ListenerKey, EventFunc*> entries;
    // Tweens with listeners of this owner, with the number of those listeners.
    std::map<engine::Tween*, int> tweens;

    // Where a listener runs: the world's current state.
    lua_State* callState() const { return context ? context->currentState() : mainState; }
};

// One Lua listener. Owned only by the engine listener's callback (and the
// copies a dispatch takes), so it ends exactly when the engine listener does.
struct EventFunc {
    std::shared_ptr<ListenerTable> table;
    engine::EventDispatcher* dispatcher = nullptr;
    engine::Tween* tween = nullptr;  // the dispatcher, when it is a tween
    LuaIntf::LuaRef handler;
    LuaIntf::LuaRef data;  // empty: no data
    EventListenerOwner::EventDetails details;  // empty: the event alone
    int listenerId = 0;

    EventFunc() = default;
    EventFunc(const EventFunc&) = delete;
    EventFunc& operator=(const EventFunc&) = delete;

    ~EventFunc() {
        if (!table->open) {
            // The state may be closed: its registry goes with it.
            handler.abandon();
            data.abandon();
            return;
        }
        auto it = table->entries.find(ListenerKey(listenerId, dispatcher));
        if (it != table->entries.end() && it->second == this)
            table->entries.erase(it);
        if (tween) {
            auto t = table->tweens.find(tween);
            if (t != table->tweens.end() && --t->second <= 0)
                table->tweens.erase(t);
        }
    }

    static void call(void* self, engine::Event* event) { static_cast<EventFunc*>(self)->invoke(event); }

    void invoke(engine::Event* event) const;
};

// The event arrives as a borrowed object of its most derived registered
// class, which needs the Event class in the world.
void requireEventClass(lua_State* L) {
    const bool registered = lua_rawgetp(L, LUA_REGISTRYINDEX, LuaIntf::classKeyOf<engine::Event>()) == LUA_TTABLE;
    lua_pop(L, 1);
    if (!registered)
        throw LuaIntf::LuaException("event listener: the Event class is not registered in this world");
}

void EventFunc::invoke(engine::Event* event) const {
    if (!table->open)
        return;
    lua_State* L = table->callState();
    if (!lua_checkstack(L, 8))
        throw LuaIntf::LuaException("event listener: Lua stack overflow");
    if (event)
        requireEventClass(L);
    // The event is gone after the call: it is lent for the call only.
    if (!details) {
        LuaIntf::callScript(L, LuaIntf::throwScriptError, handler, data, LuaIntf::Lent<engine::Event>{event});
        return;
    }
    const auto [first, second] = details(L, event);
    LuaIntf::callScript(L, LuaIntf::throwScriptError, handler, data, LuaIntf::Lent<engine::Event>{event}, first,
                        second);
}

}  // namespace detail

using detail::EventFunc;
using detail::ListenerKey;

EventListenerOwner::EventListenerOwner() : _table(std::make_shared<detail::ListenerTable>()) {}

EventListenerOwner::~EventListenerOwner() {
    // Normally empty already (teardown ran); never leave a listener behind.
    removeAllListeners();
    _table->open = false;
}

void EventListenerOwner::openListeners(luaUnit::LuaContext* context, lua_State* mainState) {
    _table->context = context;
    _table->mainState = mainState;
    _table->open = mainState != nullptr;
}

void EventListenerOwner::closeListeners() {
    removeAllListeners();
    _table->open = false;
}

int EventListenerOwner::setTouchEvent(int eventId, engine::EventDispatcher* dispatcher, lua_State* L,
                                      int handlerIndex) {
    return setTouchEvent(eventId, dispatcher, L, handlerIndex, EventDetails());
}

int EventListenerOwner::setTouchEvent(int eventId, engine::EventDispatcher* dispatcher, lua_State* L,
                                      int handlerIndex, EventDetails details) {
    if (!dispatcher)
        throw std::invalid_argument("event listener: no dispatcher");
    LuaIntf::LuaRef handler = LuaIntf::checkHandler(L, handlerIndex);
    LuaIntf::LuaRef data = LuaIntf::LuaRef::fromStack(L, handlerIndex + 1);
    if (!_table->open)
        throw std::logic_error("event listener: the script world is being released");

    auto record = std::make_shared<EventFunc>();
    record->table = _table;
    record->dispatcher = dispatcher;
    record->handler = std::move(handler);
    record->data = std::move(data);
    record->tween = dynamic_cast<engine::Tween*>(dispatcher);
    record->details = std::move(details);

    EventFunc* raw = record.get();
    const engine::EventCallback callback(raw, &EventFunc::call, std::move(record));
    raw->listenerId = dispatcher->addEventListener(eventId, callback);
    _table->entries[ListenerKey(raw->listenerId, dispatcher)] = raw;
    if (raw->tween)
        ++_table->tweens[raw->tween];

    lua_pushvalue(L, 1);
    lua_pushinteger(L, raw->listenerId);
    return 2;
}

namespace {

// Lua's == on two values pushed onto L (a __eq metamethod may run).
bool luaEquals(lua_State* L, const LuaIntf::LuaRef& a, const LuaIntf::LuaRef& b) {
    a.pushTo(L);
    b.pushTo(L);
    const bool equal = lua_compare(L, -2, -1, LUA_OPEQ) != 0;
    lua_pop(L, 2);
    return equal;
}

}  // namespace

int EventListenerOwner::removeTouchEvent(engine::EventDispatcher* dispatcher, lua_State* L,
                                         const LuaIntf::LuaRef& first, const LuaIntf::LuaRef& second) {
    lua_pushvalue(L, 1);
    if (first.isFunction()) {
        std::vector<ListenerKey> matches;
        for (const auto& [key, record] : _table->entries) {
            if (key.second == dispatcher && luaEquals(L, record->handler, first) &&
                luaEquals(L, record->data, second))
                matches.push_back(key);
        }
        int removed = 0;
        for (const ListenerKey& key : matches) {
            // A __eq of an earlier match may have removed a later one.
            if (_table->entries.erase(key) == 0)
                continue;
            dispatcher->removeEventListener(key.first);
            ++removed;
        }
        lua_pushinteger(L, removed);
        return 2;
    }

    first.pushTo(L);
    lua_Integer id = 0;
    if (lua_isinteger(L, -1)) {
        id = lua_tointeger(L, -1);
    } else if (lua_type(L, -1) == LUA_TNUMBER) {
        int exact = 0;
        id = lua_tointegerx(L, -1, &exact);
        if (!exact)
            luaL_error(L, "bad argument #2 to 'removeEvent' (number has no integer representation)");
    } else {
        luaL_error(L, "bad argument #2 to 'removeEvent' (number expected, got %s)",
                   first.isEmpty() ? "no value" : luaL_typename(L, -1));
    }
    lua_pop(L, 1);
    const ListenerKey key(static_cast<int>(id), dispatcher);
    int removed = 0;
    if (_table->entries.erase(key) != 0) {
        dispatcher->removeEventListener(key.first);
        removed = 1;
    }
    lua_pushinteger(L, removed);
    return 2;
}

void EventListenerOwner::removeAllListeners() {
    while (!_table->entries.empty()) {
        auto it = _table->entries.begin();
        const ListenerKey key = it->first;
        key.second->removeEventListener(key.first);
        // Normally the record's end erased it; a dispatch in progress keeps it.
        _table->entries.erase(key);
    }
}

std::size_t EventListenerOwner::listenerCount() const { return _table->entries.size(); }

void EventListenerOwner::dropFinishedTweenListeners() {
    std::vector<engine::Tween*> ended;
    for (const auto& [tween, count] : _table->tweens) {
        if (tween->isDone() && !tween->isListed())
            ended.push_back(tween);
    }
    for (engine::Tween* tween : ended) {
        // The tween may lose its last reference with its last listener.
        engine::intrusive_ptr<engine::Tween> keep(tween);
        std::vector<ListenerKey> keys;
        for (const auto& [key, record] : _table->entries) {
            if (key.second == tween)
                keys.push_back(key);
        }
        for (const ListenerKey& key : keys) {
            _table->entries.erase(key);
            tween->removeEventListener(key.first);
        }
    }
}

}  // namespace lua::events
