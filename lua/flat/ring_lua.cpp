// ValueQueue and ValueLogList: entries go in as plain Lua values (tables for
// container slots) and come out as plain copies; each call is one hold of
// the image lock, so another thread never sees half an update.
#include <optional>

#include "lua/flat/flat_memory_lua.h"
#include "lua/flat/flat_value_lua.h"

namespace lua::flat {
namespace {

using namespace flat_memory;

// The copy of a slot, or nil when there is none.
int pushSlotCopy(lua_State* L, const std::vector<spValue>& slots, std::optional<size_t> slot) {
    // An absent slot number means there is no such entry, which a script sees as nil instead of an
    // error.
    if (!slot)
        lua_pushnil(L);
    else
        pushTable(L, *slots.at(*slot));
    return 1;
}

int queuePush(lua_State* L) {
    auto* queue = LuaIntf::CppObject::fetch<ValueQueue>(L, 1);
    // Refuses a missing argument but lets an explicit nil through, which a Bool slot then stores
    // as false.
    luaL_checkany(L, 2);
    ImageLock hold(queue->item());
    const ValueQueue::Push plan = queue->planPush();
    // The entry is written into its slot before commitPush; a value that fails to convert throws
    // here, so the push is never committed and the hold is released by unwinding.
    assignTable(L, 2, *queue->slot(plan.slot));
    queue->commitPush(plan);
    lua_pushboolean(L, plan.dropsOldest);
    return 1;
}

// Front picks the end and Remove tells the pops from the peeks, giving four Lua functions from one
// body.
template <bool Front, bool Remove>
int queueTake(lua_State* L) {
    auto* queue = LuaIntf::CppObject::fetch<ValueQueue>(L, 1);
    ImageLock hold(queue->item());
    const std::optional<size_t> slot = Front ? queue->frontSlot() : queue->backSlot();
    // The copy has to be taken before the drop below, while the slot still belongs to the entry.
    // On an empty queue this pushes nil and the drop is still called.
    pushSlotCopy(L, queue->items(), slot);
    if constexpr (Remove) {
        if (Front)
            queue->dropFront();
        else
            queue->dropBack();
    }
    return 1;
}

int queueRef(lua_State* L) {
    auto* queue = LuaIntf::CppObject::fetch<ValueQueue>(L, 1);
    const auto entry = static_cast<int32_t>(luaL_checkinteger(L, 2));
    // Uses pushValue, not a table copy: a container slot comes back as an object sharing the slot,
    // so writes through it change the queue itself, while a scalar slot gives just its present
    // value.
    pushValue(L, queue->slot(queue->refSlot(entry)));
    return 1;
}

int logPush(lua_State* L) {
    auto* log = LuaIntf::CppObject::fetch<ValueLogger>(L, 1);
    luaL_checkany(L, 2);
    ImageLock hold(log->item());
    assignTable(L, 2, *log->slot(log->pushSlot()));
    log->commitPush();
    return 0;
}

int logItem(lua_State* L) {
    auto* log = LuaIntf::CppObject::fetch<ValueLogger>(L, 1);
    const int64_t entry = luaL_checkinteger(L, 2);
    // Lookup and copy share this hold, so a push from another thread cannot refill the slot
    // between them.
    ImageLock hold(log->item());
    return pushSlotCopy(L, log->items(), log->entrySlot(entry));
}

}  // namespace

void bindRings(LuaIntf::Module& module) {
    module.beginClass<ValueQueue>("ValueQueue")
        .addFunction("push_back_overflow", &queuePush)
        .addFunction("pop_front", &queueTake<true, true>)
        .addFunction("front", &queueTake<true, false>)
        .addFunction("pop_back", &queueTake<false, true>)
        .addFunction("back", &queueTake<false, false>)
        .addFunction("count", [](const ValueQueue* queue) { return static_cast<lua_Integer>(queue->count()); })
        .addFunction("capacity", [](const ValueQueue* queue) { return static_cast<lua_Integer>(queue->capacity()); })
        .addFunction("ref", &queueRef)
        .endClass();
    module.beginClass<ValueLogger>("ValueLogList")
        .addFunction("push_back", &logPush)
        .addFunction("count", [](const ValueLogger* log) { return static_cast<lua_Integer>(log->count()); })
        .addFunction("last_id", [](const ValueLogger* log) { return static_cast<lua_Integer>(log->lastId()); })
        .addFunction("get_item", &logItem)
        .endClass();
}

}  // namespace lua::flat
