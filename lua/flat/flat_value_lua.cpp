/*
 * Converts between Lua stack slots and flat-memory values, either one value at a time or as whole
 * plain tables. The single-value functions switch on the value's kind; the table functions recurse
 * through containers and fall back on the single-value ones at the leaves. Each level of that
 * recursion takes its own nesting guard, stack reserve and image lock, and gives them back when it
 * returns or an error unwinds it. Containers met outside the table functions are handed to Lua as
 * shared objects, not copied.
 */
#include "lua/flat/flat_value_lua.h"

#include <stdexcept>
#include <string>

#include "data/flat/item_root.h"
#include "lua/kit/lua_kit.h"
#include "lua/kit/raw_api.h"

namespace lua::flat {
namespace {

using namespace flat_memory;

std::string typeName(lua_State* L, int index) { return luaL_typename(L, index); }

// An integer, or a text that converts to one; a fraction is refused as Lua
// refuses it. An argument of the call (a slot counted from the bottom) is
// refused by Lua's own check, with its argument error; an entry of a table
// argument (a slot counted from the top) with the text alone.
int64_t toInteger(lua_State* L, int index) {
    if (index > 0)
        return luaL_checkinteger(L, index);
    int isInteger = 0;
    const lua_Integer value = lua_tointegerx(L, index, &isInteger);
    if (isInteger)
        return value;
    // Splits the two failures: 2.5 is a number without an integer form and gets this text, while
    // "abc" or a table is no number at all and gets the one below.
    if (lua_isnumber(L, index))
        throw std::runtime_error("number has no integer representation");
    throw std::runtime_error("number expected, got " + typeName(L, index));
}

// The cast is unchecked, so the caller must have matched kind() to V first, as the cases of
// pushValue do.
template <class V>
void pushShared(lua_State* L, const spValue& value) {
    LuaIntf::pushValue(L, std::static_pointer_cast<V>(value));
}

// Leaves `out` alone and raises nothing on a mismatch, which lets toValue try one class after
// another.
template <class V>
bool tryShared(lua_State* L, int index, spValue& out) {
    if (!LuaIntf::isObjectOf(L, index, LuaIntf::classKeyOf<V>()))
        return false;
    out = LuaIntf::LuaValue<std::shared_ptr<V>>::get(L, index);
    return true;
}

// Slots 1 .. N of a container into a new sequence.
template <class Slots>
void pushSlots(lua_State* L, const Slots& slots, int extraFields) {
    // extraFields presizes the hash part for the named fields the caller adds after the slots,
    // such as a queue's "count" and "first".
    lua_createtable(L, static_cast<int>(slots.size()), extraFields);
    lua_Integer position = 1;
    for (const spValue& slot : slots) {
        pushTable(L, *slot);
        lua_rawseti(L, -2, position++);
    }
}

// The value decides how many entries are read: with 3 slots t[1] to t[3] are fetched and a t[4] is
// ignored. A missing entry arrives as nil, which a Bool slot stores as false and an integer slot
// refuses. The index must be absolute, since each fetched entry moves the top.
template <class Slots>
void assignSlots(lua_State* L, int index, const Slots& slots) {
    lua_Integer position = 1;
    for (const spValue& slot : slots) {
        lua_geti(L, index, position++);
        assignTable(L, lua_gettop(L), *slot);
        lua_pop(L, 1);
    }
}

// Walks the table, not the map, so fields the table does not mention keep their values.
void assignMap(lua_State* L, int index, ValueMap& map) {
    if (!lua_istable(L, index))
        throw std::runtime_error("table expected, got " + typeName(L, index));
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        const int type = lua_type(L, -2);
        if (type != LUA_TSTRING && type != LUA_TNUMBER)
            throw std::runtime_error("field name expected, got " + typeName(L, -2));
        // A number key is looked up by its text, so t[7] goes to the field named "7".
        const std::string name = textOf(L, -2);
        const spValue field = map.find(name);
        if (!field)
            throw std::runtime_error("unknown field " + name);
        assignTable(L, lua_gettop(L), *field);
        // Removes the value only; lua_next needs the key left on top to find the next entry.
        lua_pop(L, 1);
    }
}

}  // namespace

std::string textOf(lua_State* L, int index) {
    const int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER && index > 0)
        luaL_typeerror(L, index, "string");
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        throw std::runtime_error("string expected, got " + typeName(L, index));
    // lua_tolstring rewrites a number slot as a string in place, and a key changed that way would
    // break a running lua_next, hence the duplicate.
    lua_pushvalue(L, index);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    // Built with the length, so zero bytes inside the text survive, and before the pop, while the
    // Lua string is still held by the stack.
    std::string result(text, length);
    lua_pop(L, 1);
    return result;
}

void pushValue(lua_State* L, const spValue& value) {
    switch (value->kind()) {
    case ValueKind::Bool:
        lua_pushboolean(L, static_cast<ValueBool&>(*value).read());
        return;
    case ValueKind::Uint8:
        lua_pushinteger(L, static_cast<ValueUint8&>(*value).read());
        return;
    case ValueKind::Uint16:
        lua_pushinteger(L, static_cast<ValueUint16&>(*value).read());
        return;
    case ValueKind::Uint32:
        lua_pushinteger(L, static_cast<ValueUint32&>(*value).read());
        return;
    case ValueKind::Uint64: {
        // Patterns from 2^63 up have no Lua integer: they read as the unsigned value's float.
        const uint64_t stored = static_cast<ValueUint64&>(*value).read();
        // 2^63 - 1 is the largest Lua integer. Above it the float rounds to the nearest double:
        // 2^64 - 1 reads as 2^64, and toInteger refuses such a float if a script hands it back.
        if (stored < (uint64_t{1} << 63))
            lua_pushinteger(L, static_cast<lua_Integer>(stored));
        else
            lua_pushnumber(L, static_cast<lua_Number>(stored));
        return;
    }
    case ValueKind::String: {
        const std::string text = static_cast<ValueString&>(*value).read();
        lua_pushlstring(L, text.data(), text.size());
        return;
    }
    case ValueKind::Map:
        pushShared<ValueMap>(L, value);
        return;
    case ValueKind::Array:
        pushShared<ValueArray>(L, value);
        return;
    case ValueKind::Queue:
        pushShared<ValueQueue>(L, value);
        return;
    case ValueKind::Log:
        pushShared<ValueLogger>(L, value);
        return;
    }
}

spValue toValue(lua_State* L, int index) {
    spValue value;
    // The container classes are registered beside Value, not derived from it, so each has to be
    // tested under its own key before toScalar makes the final check and raises the error.
    if (tryShared<ValueMap>(L, index, value) || tryShared<ValueArray>(L, index, value) ||
        tryShared<ValueQueue>(L, index, value) || tryShared<ValueLogger>(L, index, value))
        return value;
    return toScalar(L, index);
}

spValue toScalar(lua_State* L, int index) {
    if (lua_isnoneornil(L, index))
        LuaIntf::CppObject::typeError(L, index, LuaIntf::classKeyOf<ValueBase>());
    return LuaIntf::LuaValue<std::shared_ptr<ValueBase>>::get(L, index);
}

void assignValue(lua_State* L, int index, ValueBase& value) {
    switch (value.kind()) {
    case ValueKind::Bool:
        // Lua truth applies, so no type is refused: nil and false store false, while 0 and ""
        // store true.
        static_cast<ValueBool&>(value).assign(lua_toboolean(L, index) != 0);
        return;
    case ValueKind::Uint8:
        static_cast<ValueUint8&>(value).assign(toInteger(L, index));
        return;
    case ValueKind::Uint16:
        static_cast<ValueUint16&>(value).assign(toInteger(L, index));
        return;
    case ValueKind::Uint32:
        static_cast<ValueUint32&>(value).assign(toInteger(L, index));
        return;
    case ValueKind::Uint64:
        static_cast<ValueUint64&>(value).assign(toInteger(L, index));
        return;
    case ValueKind::String:
        static_cast<ValueString&>(value).assign(textOf(L, index));
        return;
    // Reached when a script assigns a plain value to a container field or element; filling a
    // container from a table goes through assignTable.
    case ValueKind::Map:
    case ValueKind::Array:
    case ValueKind::Queue:
    case ValueKind::Log:
        return;
    }
}

void pushTable(lua_State* L, ValueBase& value) {
    NestingGuard guard;
    // Reserved anew per level, because a map leaves its table and the field name on the stack
    // beneath the nested copy.
    luaL_checkstack(L, 4, "flat memory copy");
    // One hold for the whole copy, so that it is one consistent state.
    ImageLock hold(value.item());
    switch (value.kind()) {
    case ValueKind::Map: {
        const auto& fields = static_cast<ValueMap&>(value).fields();
        lua_createtable(L, 0, static_cast<int>(fields.size()));
        for (const auto& [name, field] : fields) {
            lua_pushlstring(L, name.data(), name.size());
            pushTable(L, *field);
            lua_rawset(L, -3);
        }
        return;
    }
    case ValueKind::Array:
        pushSlots(L, static_cast<ValueArray&>(value).items(), 0);
        return;
    case ValueKind::Queue: {
        auto& queue = static_cast<ValueQueue&>(value);
        pushSlots(L, queue.items(), 2);
        LuaIntf::setField(L, "count", queue.count());
        // first() counts from 0 and Lua sequences from 1, so 0 becomes 1 and the number indexes
        // this very table.
        LuaIntf::setField(L, "first", lua_Integer(queue.first()) + 1);
        return;
    }
    case ValueKind::Log: {
        auto& log = static_cast<ValueLogger&>(value);
        pushSlots(L, log.items(), 1);
        LuaIntf::setField(L, "last_id", log.lastId());
        return;
    }
    default:
        // shared_from_this requires the value to be owned by a shared_ptr already.
        pushValue(L, value.shared_from_this());
        return;
    }
}

void assignTable(lua_State* L, int index, ValueBase& value) {
    // Made absolute before anything is pushed, since a relative index would then point at another
    // slot.
    index = lua_absindex(L, index);
    NestingGuard guard;
    luaL_checkstack(L, 4, "flat memory assignment");
    // Nested values take the lock again on the same thread, so it has to be re-entrant.
    ImageLock hold(value.item());
    switch (value.kind()) {
    case ValueKind::Map:
        assignMap(L, index, static_cast<ValueMap&>(value));
        return;
    case ValueKind::Array:
        assignSlots(L, index, static_cast<ValueArray&>(value).items());
        return;
    case ValueKind::Queue:
        assignSlots(L, index, static_cast<ValueQueue&>(value).items());
        return;
    case ValueKind::Log:
        assignSlots(L, index, static_cast<ValueLogger&>(value).items());
        return;
    default:
        assignValue(L, index, value);
        return;
    }
}

}  // namespace lua::flat
