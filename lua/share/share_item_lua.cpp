/*
 * Converts values between the Lua stack and shared items, in both directions. Inward, itemAt
 * chooses by Lua type and recurses through tableItem, which builds a fresh map for each table,
 * while a container userdata is taken by reference. Outward, pushItem hands containers out as
 * userdata and pushItemCopy walks them into plain tables. Both recursions carry a NestingPath,
 * which stops cycles and bounds the depth, and reserve Lua stack at each level. A conversion that
 * throws leaves the stack at the height it had on entry.
 */
#include "lua/share/share_item_lua.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include "data/share/share_struct_map.h"
#include "data/share/share_struct_sequence.h"
#include "lua/kit/lua_kit.h"

namespace lua::share {
namespace {

using vek::ShareStructItem;
using vek::ShareStructMap;
using vek::ShareStructQueue;
using vek::ShareStructVector;

// Both bounds are exact as doubles, so the comparison in numberItem involves no rounding.
constexpr double kIntegerLow = -2147483648.0;
constexpr double kIntegerHigh = 2147483647.0;

[[noreturn]] void refuse(const char* typeName) {
    throw std::runtime_error(std::string("type ") + typeName + " not supported");
}

// The tables or containers on the way from the outermost one to the one
// being converted: meeting one of them again means the structure holds
// itself, and the conversion would never end.
class NestingPath {
public:
    // Only the current way down is searched, so a table reached twice side by side is no cycle: {a
    // = t, b = t} converts t twice, into two separate maps.
    void enter(const void* container) {
        if (std::find(_path.begin(), _path.end(), container) != _path.end())
            throw std::runtime_error("structure contains itself");
        // Checked before the push: 200 nested levels are accepted and the 201st throws.
        if (_path.size() >= static_cast<size_t>(kMaxShareNesting))
            throw std::runtime_error("structure nested too deeply");
        _path.push_back(container);
    }
    // Pairs with enter on success only. After an exception the path is not used again, as it is a
    // local of the outermost call.
    void leave() { _path.pop_back(); }

private:
    std::vector<const void*> _path;
};

// Room for the few slots one level of a conversion uses.
void reserveStack(lua_State* L) {
    // The deepest use is three slots: a walk holds key and value while keyFromLua adds a copy, and
    // a map copy holds table, key and value. lua_checkstack reports failure by its result, which
    // becomes a C++ exception here.
    if (!lua_checkstack(L, 4))
        throw std::runtime_error("structure nested too deeply");
}

ShareStructItem numberItem(double number) {
    // 3.0 becomes the integer 3, while 0.5 and 2147483648.0 stay doubles. NaN fails the first test
    // and an infinity the range test, so neither reaches the cast.
    if (std::floor(number) == number && number >= kIntegerLow && number <= kIntegerHigh)
        return ShareStructItem{static_cast<int64_t>(number)};
    return ShareStructItem{number};
}

template <class T>
std::shared_ptr<T> sharedOf(lua_State* L, int index) {
    return LuaIntf::LuaValue<std::shared_ptr<T>>::get(L, index);
}

// The container is referenced and not walked, so nothing enters the nesting path here.
ShareStructItem userdataItem(lua_State* L, int index) {
    if (LuaIntf::isObjectOf(L, index, LuaIntf::classKeyOf<ShareStructMap>()))
        return ShareStructItem{sharedOf<ShareStructMap>(L, index)};
    if (LuaIntf::isObjectOf(L, index, LuaIntf::classKeyOf<ShareStructQueue>()))
        return ShareStructItem{sharedOf<ShareStructQueue>(L, index)};
    if (LuaIntf::isObjectOf(L, index, LuaIntf::classKeyOf<ShareStructVector>()))
        return ShareStructItem{sharedOf<ShareStructVector>(L, index)};
    refuse("userdata");
}

ShareStructItem itemAt(lua_State* L, int index, NestingPath& path);

// Needs an absolute table index, because the walk pushes keys and values above it. The number 1
// and the string "1" in one table give the same map key.
ShareStructItem tableItem(lua_State* L, int table, NestingPath& path) {
    reserveStack(L);
    path.enter(lua_topointer(L, table));
    auto map = std::make_shared<ShareStructMap>();
    lua_pushnil(L);
    while (lua_next(L, table) != 0) {
        std::string key;
        if (!keyFromLua(L, -2, key)) {
            // The type name is read while the offending key is still at -2, before the pop removes
            // it.
            const std::string type = luaL_typename(L, -2);
            lua_pop(L, 2);
            throw std::runtime_error("string expected, got " + type);
        }
        // Nobody else reaches the new map yet: its set only takes the lock.
        try {
            map->set(std::move(key), itemAt(L, lua_gettop(L), path));
        } catch (...) {
            // Each level drops its own key and value, so the stack is level again once the
            // exception has passed through all of them.
            lua_pop(L, 2);
            throw;
        }
        // The key stays on the stack, since lua_next continues from it.
        lua_pop(L, 1);
    }
    path.leave();
    return ShareStructItem{std::move(map)};
}

ShareStructItem itemAt(lua_State* L, int index, NestingPath& path) {
    switch (lua_type(L, index)) {
        // refuse never returns, so the refusing cases do not fall through into the next one.
        case LUA_TNONE: refuse("none");
        case LUA_TNIL: refuse("nil");
        case LUA_TBOOLEAN: return ShareStructItem{lua_toboolean(L, index) != 0};
        case LUA_TNUMBER: return numberItem(static_cast<double>(lua_tonumber(L, index)));
        case LUA_TSTRING: {
            size_t length = 0;
            // Taking the length along keeps strings with embedded zero bytes whole.
            const char* text = lua_tolstring(L, index, &length);
            return ShareStructItem{std::string(text, length)};
        }
        case LUA_TTABLE: return tableItem(L, lua_absindex(L, index), path);
        case LUA_TFUNCTION: refuse("function");
        case LUA_TLIGHTUSERDATA: refuse("lightuserdata");
        case LUA_TTHREAD: refuse("thread");
        case LUA_TUSERDATA: return userdataItem(L, index);
        default: refuse(luaL_typename(L, index));
    }
}

void pushCopyAt(lua_State* L, const ShareStructItem& item, NestingPath& path);

template <class Sequence>
void pushSequenceCopy(lua_State* L, const Sequence& sequence, NestingPath& path) {
    reserveStack(L);
    path.enter(&sequence);
    // The size is only a hint to Lua, capped at 1048576 so that the cast to int cannot overflow; a
    // longer sequence makes the table grow as it is filled.
    lua_createtable(L, static_cast<int>(std::min<size_t>(sequence.size(), 1 << 20)), 0);
    lua_Integer number = 0;
    // The number advances for every element, so one pushed as nil leaves a gap and the later ones
    // keep their places.
    sequence.forEach([&](const ShareStructItem& element) {
        pushCopyAt(L, element, path);
        lua_rawseti(L, -2, ++number);
    });
    path.leave();
}

void pushMapCopy(lua_State* L, const ShareStructMap& map, NestingPath& path) {
    reserveStack(L);
    path.enter(&map);
    lua_newtable(L);
    // Keys come out as strings: the table {10, 20} stored as a map is copied back with the keys
    // "1" and "2", not 1 and 2.
    map.forEach([&](const std::string& key, const ShareStructItem& element) {
        lua_pushlstring(L, key.data(), key.size());
        pushCopyAt(L, element, path);
        lua_rawset(L, -3);
    });
    path.leave();
}

void pushScalar(lua_State* L, const ShareStructItem& item) {
    std::visit(
        [L](const auto& value) {
            using V = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<V, int64_t>) {
                // The ends of the 32-bit range come back as floats.
                if (value >= -2147483647 && value <= 2147483646)
                    lua_pushinteger(L, static_cast<lua_Integer>(value));
                else
                    lua_pushnumber(L, static_cast<lua_Number>(value));
            } else if constexpr (std::is_same_v<V, double>) {
                lua_pushnumber(L, value);
            } else if constexpr (std::is_same_v<V, bool>) {
                lua_pushboolean(L, value);
            } else if constexpr (std::is_same_v<V, std::string>) {
                lua_pushlstring(L, value.data(), value.size());
            } else {
                // Reached for any remaining alternative, among them a container pointer that is
                // empty, which pushCopyAt passes on to here.
                lua_pushnil(L);
            }
        },
        item.value);
}

void pushCopyAt(lua_State* L, const ShareStructItem& item, NestingPath& path) {
    if (const auto* map = std::get_if<std::shared_ptr<ShareStructMap>>(&item.value); map && *map)
        pushMapCopy(L, **map, path);
    else if (const auto* vector = std::get_if<std::shared_ptr<ShareStructVector>>(&item.value); vector && *vector)
        pushSequenceCopy(L, **vector, path);
    else if (const auto* queue = std::get_if<std::shared_ptr<ShareStructQueue>>(&item.value); queue && *queue)
        pushSequenceCopy(L, **queue, path);
    else
        pushScalar(L, item);
}

template <class T>
void pushShared(lua_State* L, const std::shared_ptr<T>& container) {
    // An empty reference is pushed as nil by the kit.
    LuaIntf::pushValue(L, container);
}

}  // namespace

vek::ShareStructItem itemFromLua(lua_State* L, int index) {
    NestingPath path;
    return itemAt(L, index, path);
}

bool keyFromLua(lua_State* L, int index, std::string& key) {
    const int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
        return false;
    // A copy is converted: a number key in a table walk must stay a number.
    lua_pushvalue(L, index);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    // The bytes are copied before the pop, which may remove the last reference to a string
    // converted from a number.
    key.assign(text, length);
    lua_pop(L, 1);
    return true;
}

// Looks at the item itself and never below it, so it needs no nesting path.
void pushItem(lua_State* L, const vek::ShareStructItem& item) {
    if (const auto* map = std::get_if<std::shared_ptr<ShareStructMap>>(&item.value))
        pushShared(L, *map);
    else if (const auto* vector = std::get_if<std::shared_ptr<ShareStructVector>>(&item.value))
        pushShared(L, *vector);
    else if (const auto* queue = std::get_if<std::shared_ptr<ShareStructQueue>>(&item.value))
        pushShared(L, *queue);
    else
        pushScalar(L, item);
}

void pushItemCopy(lua_State* L, const vek::ShareStructItem& item) {
    // One snapshot: no other thread changes the tree while it is copied.
    vek::ShareStoreGuard guard(vek::shareStoreLock());
    NestingPath path;
    const int top = lua_gettop(L);
    try {
        pushCopyAt(L, item, path);
    } catch (...) {
        // The copying functions leave half-built tables behind when they throw; this one call
        // removes them at every level.
        lua_settop(L, top);
        throw;
    }
}

}  // namespace lua::share
