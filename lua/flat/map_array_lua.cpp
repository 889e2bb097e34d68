// ValueMap and ValueArray: every key read or written reaches their __index
// and __newindex, so field names and the special keys share one space (a
// field hides the special key of its name).
#include <memory>
#include <stdexcept>
#include <string>

#include "lua/flat/flat_memory_lua.h"
#include "lua/flat/flat_value_lua.h"

namespace lua::flat {
namespace {

using namespace flat_memory;

template <class F>
void pushBound(lua_State* L, F function) {
    LuaIntf::pushFunction(L, std::move(function));
}

// "__get_bytes", "__set_bytes", "__calc_hash", "__clear", "__size", "__lua"
// and (maps only) "__init_size"; false when the key is none of them.
bool pushSpecial(lua_State* L, const std::string& key, const spValue& value) {
    if (key == "__size") {
        lua_pushinteger(L, value->size());
    } else if (key == "__lua") {
        pushTable(L, *value);
    } else if (key == "__calc_hash") {
        pushBound(L, [value](LuaIntf::Ignored) { return value->calcHash(); });
    } else if (key == "__clear") {
        pushBound(L, [value](LuaIntf::Ignored) { value->clearBytes(); });
    } else if (key == "__init_size" && value->kind() == ValueKind::Map) {
        pushBound(L, [value](LuaIntf::Ignored) { value->layout(); });
    } else if (key == "__get_bytes" && value->kind() == ValueKind::Array) {
        // 1-based start; a negative length reads to the end of the span.
        pushBound(L, [value](int32_t start, int32_t length) {
            if (start < 1)
                return std::string();
            const size_t count = length < 0 ? size_t{268435455} : static_cast<size_t>(length);
            return value->getBytes(static_cast<size_t>(start) - 1, count);
        });
    } else if (key == "__set_bytes" && value->kind() == ValueKind::Array) {
        pushBound(L, [value](std::string_view data) { value->setBytes(data); });
    } else {
        return false;
    }
    return true;
}

// --- ValueMap

int mapIndex(lua_State* L) {
    auto* map = LuaIntf::CppObject::fetch<ValueMap>(L, 1);
    const std::string key = textOf(L, 2);
    if (const spValue field = map->find(key)) {
        pushValue(L, field);
        return 1;
    }
    return pushSpecial(L, key, map->shared_from_this()) ? 1 : 0;
}

// A userdata declares a field; any other value is stored into the field.
int mapNewIndex(lua_State* L) {
    auto* map = LuaIntf::CppObject::fetch<ValueMap>(L, 1);
    const std::string key = textOf(L, 2);
    if (lua_type(L, 3) == LUA_TUSERDATA) {
        map->declare(key, toValue(L, 3));
        return 0;
    }
    const spValue field = map->find(key);
    if (!field)
        throw std::runtime_error("unknown value name: " + key);
    assignValue(L, 3, *field);
    return 0;
}

// Keeps the last name, not a position: fields declared meanwhile are met in order.
int mapPairs(lua_State* L) {
    auto* map = LuaIntf::CppObject::fetch<ValueMap>(L, 1);
    auto owner = std::static_pointer_cast<ValueMap>(map->shared_from_this());
    LuaIntf::pushFunction(L, [owner, last = std::string(), started = false](lua_State* S) mutable -> int {
        ImageLock hold(owner->item());
        const auto next = owner->fieldAfter(started ? &last : nullptr);
        if (!next)
            return 0;
        started = true;
        last = next->first;
        lua_pushlstring(S, last.data(), last.size());
        pushValue(S, next->second);
        return 2;
    });
    return 1;
}

// --- ValueArray

// The element of that number, 1 to the count; any other number (an element
// beyond 2^31 among them, which must not wrap onto another) is refused with
// the range the array has.
const spValue& element(ValueArray& array, lua_Integer number) {
    const auto count = static_cast<lua_Integer>(array.count());
    if (number < 1 || number > count)
        throw std::out_of_range("flat array: element " + std::to_string(number) + " is outside its elements 1 ... " +
                                std::to_string(count));
    return array.at(static_cast<size_t>(number - 1));
}

int arrayIndex(lua_State* L) {
    auto* array = LuaIntf::CppObject::fetch<ValueArray>(L, 1);
    if (lua_type(L, 2) == LUA_TSTRING) {
        const std::string key = lua_tostring(L, 2);
        if (!pushSpecial(L, key, array->shared_from_this()))
            throw std::runtime_error("unknown value name: " + key);
        return 1;
    }
    pushValue(L, element(*array, luaL_checkinteger(L, 2)));
    return 1;
}

int arrayNewIndex(lua_State* L) {
    auto* array = LuaIntf::CppObject::fetch<ValueArray>(L, 1);
    assignValue(L, 3, *element(*array, luaL_checkinteger(L, 2)));
    return 0;
}

int arrayPairs(lua_State* L) {
    auto* array = LuaIntf::CppObject::fetch<ValueArray>(L, 1);
    auto owner = std::static_pointer_cast<ValueArray>(array->shared_from_this());
    LuaIntf::pushFunction(L, [owner, number = lua_Integer{0}](lua_State* S) mutable -> int {
        ImageLock hold(owner->item());
        if (number >= static_cast<lua_Integer>(owner->count()))
            return 0;
        ++number;
        lua_pushinteger(S, number);
        pushValue(S, owner->at(static_cast<size_t>(number - 1)));
        return 2;
    });
    return 1;
}

std::string describe(const char* what, const ValueBase& value) {
    return std::string(what) + ", " + std::to_string(value.size()) + " bytes";
}

}  // namespace

void bindMapAndArray(LuaIntf::Module& module) {
    module.beginClass<ValueMap>("ValueMap")
        .addMetaFunction("__newindex", &mapNewIndex)
        .addMetaFunction("__index", &mapIndex)
        .addMetaFunction("__tostring", [](const ValueMap* map) { return describe("flat map", *map); })
        .addMetaFunction("__pairs", &mapPairs)
        .addMetaFunction("__len", [](const ValueMap* map) { return static_cast<lua_Integer>(map->fields().size()); })
        .endClass();
    module.beginClass<ValueArray>("ValueArray")
        .addMetaFunction("__newindex", &arrayNewIndex)
        .addMetaFunction("__index", &arrayIndex)
        .addMetaFunction("__tostring", [](const ValueArray* array) { return describe("flat array", *array); })
        .addMetaFunction("__pairs", &arrayPairs)
        .addMetaFunction("__len", [](const ValueArray* array) { return static_cast<lua_Integer>(array->count()); })
        .endClass();
}

}  // namespace lua::flat
