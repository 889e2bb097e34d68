// Every operation converts its arguments and results under the store lock
// that the container operation takes; oxy.share.lock holds the lock across
// a whole script function. Conversion failures are C++ exceptions, which
// the kit turns into Lua errors once the lock is released.
#include "lua/share/share_lua.h"

#include <lua.hpp>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "data/share/share_store_lock.h"
#include "data/share/share_struct_registry.h"
#include "data/share/share_struct_sequence.h"
#include "lua/kit/lua_kit.h"
#include "lua/share/share_item_lua.h"
#include "lua/share/share_iterator_lua.h"
#include "lua/world/lock_wait.h"

namespace lua::share {
namespace {

using vek::ShareStructMap;
using vek::ShareStructQueue;
using vek::ShareStructVector;

// oxy.share.lock always gives this many results.
constexpr int kLockResults = 5;

template <class T>
std::shared_ptr<T> sharedSelf(lua_State* L) {
    LuaIntf::getSelf<T>(L, 1);  // the kit's class error for anything else
    return LuaIntf::LuaValue<std::shared_ptr<T>>::get(L, 1);
}

std::string sizeText(const char* kind, size_t size) {
    return std::string("share ") + kind + ", size=" + std::to_string(static_cast<int32_t>(size));
}

// A map key argument; any other type is Lua's argument error, raised before
// the store is touched.
std::string keyArgument(lua_State* L, int index) {
    std::string key;
    if (!keyFromLua(L, index, key))
        luaL_typeerror(L, index, "string");
    return key;
}

int32_t elementNumber(lua_State* L, int index) {
    return static_cast<int32_t>(static_cast<uint32_t>(luaL_checkinteger(L, index)));
}

// One result of a function run under oxy.share.lock: scalars unchanged, a
// container as a snapshot table.
void pushLockResult(lua_State* L, int index) {
    switch (lua_type(L, index)) {
        case LUA_TNIL:
        case LUA_TBOOLEAN:
        case LUA_TNUMBER:
        case LUA_TSTRING: lua_pushvalue(L, index); return;
        case LUA_TTABLE: throw std::runtime_error("type table not supported");
        default: pushItemCopy(L, itemFromLua(L, index)); return;
    }
}

int lock(lua_State* L) {
    // The guard is released before the kit raises the function's error or a
    // conversion error, and by the unwinding of a Lua error (the C++ build of
    // Lua).
    // What is to run under the lock is checked before it is taken: Lua's
    // argument error, not the call's "attempt to call a table value".
    if (!LuaIntf::isCallable(L, 1))
        luaL_typeerror(L, 1, "function");
    vek::ShareStoreGuard guard(vek::shareStoreLock());
    lua_settop(L, 1);
    LuaIntf::callScript<kLockResults>(L, LuaIntf::throwScriptError, LuaIntf::StackValue{1});
    for (int i = 0; i < kLockResults; ++i)
        pushLockResult(L, 2 + i);
    return kLockResults;
}

int mapIndex(lua_State* L) {
    ShareStructMap* map = LuaIntf::getSelf<ShareStructMap>(L, 1);
    const std::string key = keyArgument(L, 2);
    const std::optional<vek::ShareStructItem> item = map->find(key);
    if (!item)
        return 0;
    pushItem(L, *item);
    return 1;
}

int mapNewIndex(lua_State* L) {
    ShareStructMap* map = LuaIntf::getSelf<ShareStructMap>(L, 1);
    std::string key = keyArgument(L, 2);
    if (lua_isnoneornil(L, 3))
        map->erase(key);
    else
        map->set(std::move(key), itemFromLua(L, 3));
    return 0;
}

template <class Sequence>
int sequenceGet(lua_State* L) {
    const Sequence* sequence = LuaIntf::getSelf<const Sequence>(L, 1);
    const std::optional<vek::ShareStructItem> item = sequence->get(elementNumber(L, 2));
    if (!item)
        return 0;
    pushItem(L, *item);
    return 1;
}

// The value is converted only for an element that exists.
template <class Sequence>
int sequenceSet(lua_State* L) {
    Sequence* sequence = LuaIntf::getSelf<Sequence>(L, 1);
    const int32_t number = elementNumber(L, 2);
    vek::ShareStoreGuard guard(vek::shareStoreLock());
    if (number < 1 || static_cast<size_t>(number) > sequence->size())
        return 0;
    sequence->set(number, itemFromLua(L, 3));
    lua_settop(L, 3);
    return 1;
}

template <class Pop>
int pushPopped(lua_State* L, Pop pop) {
    const std::optional<vek::ShareStructItem> item = pop();
    if (!item)
        return 0;
    pushItem(L, *item);
    return 1;
}

template <class Sequence>
LuaIntf::Class<Sequence> bindSequence(LuaIntf::Module& module, const char* name, const char* kind) {
    return module.beginClass<Sequence>(name)
        .addConstructor([] { return std::make_shared<Sequence>(); })
        .addFunction("get", &sequenceGet<Sequence>)
        .addFunction("set", &sequenceSet<Sequence>)
        .addFunction("push_back", [](Sequence* s, lua_State* L) { s->pushBack(itemFromLua(L, 2)); })
        .addFunction("pop_back",
                     [](lua_State* L) -> int {
                         Sequence* s = LuaIntf::getSelf<Sequence>(L, 1);
                         return pushPopped(L, [s] { return s->popBack(); });
                     })
        .addFunction("clear", [](Sequence* s) { s->clear(); })
        .addMetaFunction("__tostring", [kind](const Sequence* s) { return sizeText(kind, s->size()); })
        .addMetaFunction("__len", [](const Sequence* s) { return static_cast<lua_Integer>(s->size()); });
}

}  // namespace

void ShareStructItemClass::init() {
    LuaIntf::LuaBinding binding(state);
    LuaIntf::Module oxy = binding.beginModule("oxy");
    LuaIntf::Module share = oxy.beginModule("share");
    // The world's thread starts with its kind's bound on waits for the store.
    vek::setShareStoreWait(luaUnit::startingLockWait(mask));
    share.addFunction("lock", &lock)
        .addFunction("setLockWait",
                     [](lua_State* L) -> int {
                         vek::setShareStoreWait(luaUnit::lockWaitArgument(L, 1));
                         return 0;
                     })
        .addFunction("get", [](const std::string& name) { return vek::ShareStructRegistry::instance().get(name); })
        .addFunction("clear", [](ShareStructMap& map) { map.clear(); });

    share.beginClass<ShareStructMap>("Map")
        .addConstructor([] { return std::make_shared<ShareStructMap>(); })
        .addMetaFunction("__index", &mapIndex)
        .addMetaFunction("__newindex", &mapNewIndex)
        .addMetaFunction("__tostring", [](const ShareStructMap* m) { return sizeText("map", m->size()); })
        .addMetaFunction("__len", [](const ShareStructMap* m) { return static_cast<lua_Integer>(m->size()); })
        .addMetaFunction("__pairs", [](lua_State* L) -> int {
            pushMapIterator(L, sharedSelf<ShareStructMap>(L));
            return 1;
        });

    bindSequence<ShareStructQueue>(share, "Queue", "queue")
        .addFunction("push_front", [](ShareStructQueue* q, lua_State* L) { q->pushFront(itemFromLua(L, 2)); })
        .addFunction("pop_front",
                     [](lua_State* L) -> int {
                         ShareStructQueue* q = LuaIntf::getSelf<ShareStructQueue>(L, 1);
                         return pushPopped(L, [q] { return q->popFront(); });
                     })
        .addMetaFunction("__pairs", [](lua_State* L) -> int {
            pushQueueIterator(L, sharedSelf<ShareStructQueue>(L));
            return 1;
        });

    bindSequence<ShareStructVector>(share, "Vector", "vector").addMetaFunction("__pairs", [](lua_State* L) -> int {
        pushVectorIterator(L, sharedSelf<ShareStructVector>(L));
        return 1;
    });
}

}  // namespace lua::share
