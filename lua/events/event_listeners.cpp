#include "lua/events/event_listeners.h"

#include <new>
#include <stdexcept>
#include <string>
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
    int handlerRef = LUA_NOREF;
    int dataRef = LUA_NOREF;  // LUA_NOREF: no data; LUA_REFNIL: nil
    int listenerId = 0;

    EventFunc() = default;
    EventFunc(const EventFunc&) = delete;
    EventFunc& operator=(const EventFunc&) = delete;

    ~EventFunc() {
        if (!table->open)
            return;  // the state may be closed: its registry goes with it
        auto it = table->entries.find(ListenerKey(listenerId, dispatcher));
        if (it != table->entries.end() && it->second == this)
            table->entries.erase(it);
        if (tween) {
            auto t = table->tweens.find(tween);
            if (t != table->tweens.end() && --t->second <= 0)
                table->tweens.erase(t);
        }
        luaL_unref(table->mainState, LUA_REGISTRYINDEX, dataRef);
        luaL_unref(table->mainState, LUA_REGISTRYINDEX, handlerRef);
    }

    static void call(void* self, engine::Event* event) { static_cast<EventFunc*>(self)->invoke(event); }

    void invoke(engine::Event* event) const;
};

// The event as a borrowed object of its most derived registered class.
void pushEventObject(lua_State* L, engine::Event* event) {
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, LuaIntf::classKeyOf<engine::Event>()) != LUA_TTABLE) {
        lua_pop(L, 1);
        throw LuaIntf::LuaException("event listener: the Event class is not registered in this world");
    }
    lua_pop(L, 1);
    LuaIntf::pushBorrowed(L, event);
}

// After the call the event is gone: a script that kept the object gets the
// kit's "object was released" error instead of reading freed memory.
void invalidateEventObject(lua_State* L, int index) {
    auto* wrapper = static_cast<LuaIntf::CppObject*>(lua_touserdata(L, index));
    if (!wrapper)
        return;
    wrapper->~CppObject();
    new (wrapper) LuaIntf::CppObjectPtr(nullptr);
}

void EventFunc::invoke(engine::Event* event) const {
    if (!table->open)
        return;
    lua_State* L = table->callState();
    const int base = lua_gettop(L);
    if (!lua_checkstack(L, 8))
        throw LuaIntf::LuaException("event listener: Lua stack overflow");
    // The event object stays below the call, so that it can be invalidated.
    if (event)
        pushEventObject(L, event);
    else
        lua_pushnil(L);
    lua_pushcfunction(L, &LuaIntf::tracebackHandler);
    lua_rawgeti(L, LUA_REGISTRYINDEX, handlerRef);
    if (dataRef == LUA_NOREF || dataRef == LUA_REFNIL)
        lua_pushnil(L);
    else
        lua_rawgeti(L, LUA_REGISTRYINDEX, dataRef);
    lua_pushvalue(L, base + 1);
    const int status = lua_pcall(L, 2, 0, base + 2);
    if (event)
        invalidateEventObject(L, base + 1);
    if (status != LUA_OK) {
        LuaIntf::LuaException error(L);
        lua_settop(L, base);
        throw error;
    }
    lua_settop(L, base);
}

int takeRef(lua_State* L, const LuaIntf::LuaRef& value) {
    value.pushTo(L);
    return luaL_ref(L, LUA_REGISTRYINDEX);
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
                                      const LuaIntf::LuaRef& handler, const LuaIntf::LuaRef& data) {
    if (!dispatcher)
        throw std::invalid_argument("event listener: no dispatcher");
    if (handler.isEmpty())
        throw std::invalid_argument("event listener: handler expected, got no value");
    if (!_table->open)
        throw std::logic_error("event listener: the script world is being released");

    lua_State* M = _table->mainState;
    auto record = std::make_shared<EventFunc>();
    record->table = _table;
    record->dispatcher = dispatcher;
    record->handlerRef = detail::takeRef(M, handler);
    record->dataRef = data.isEmpty() ? LUA_NOREF : detail::takeRef(M, data);
    record->tween = dynamic_cast<engine::Tween*>(dispatcher);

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
bool luaEquals(lua_State* L, int refA, const LuaIntf::LuaRef& b) {
    if (refA == LUA_NOREF || refA == LUA_REFNIL)
        lua_pushnil(L);
    else
        lua_rawgeti(L, LUA_REGISTRYINDEX, refA);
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
            if (key.second == dispatcher && luaEquals(L, record->handlerRef, first) &&
                luaEquals(L, record->dataRef, second))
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
