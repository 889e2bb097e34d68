#pragma once
// Fetching bound objects from the Lua stack and handing native objects to
// Lua: the type checks with their error texts, the down-cast walk to the
// most derived registered class, and the creation of object userdata.
#include <lua.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <typeinfo>
#include <type_traits>
#include <utility>

#include "lua/kit/class_key.h"
#include "lua/kit/closing_state.h"
#include "lua/kit/cpp_object.h"
#include "lua/kit/seal.h"

namespace LuaIntf {

inline constexpr const char* kReleasedObjectText = "object was released";
inline constexpr const char* kUnknownClassText =
    "unknown class, you need to register this class with lua-intf first by using LuaBinding";

// A down-cast test: the object (typed as the parent's class) and an unused
// integer; the key of the subclass's table when the object is of it.
using DowncastTest = void* (*)(void* object, int unused);

namespace detail {

// The "___type" text of the table at `index`, or null when it has none.
inline const char* typeTextOf(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TTABLE)
        return nullptr;
    lua_pushliteral(L, "___type");
    lua_rawget(L, index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index);
    const char* text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
    lua_pop(L, 1);  // the string stays alive: the table still refers to it
    return text;
}

// The "___type" text of the table at `index`, or "?".
inline const char* tableTypeName(lua_State* L, int index) {
    const char* text = typeTextOf(L, index);
    return text ? text : "?";
}

// Raises a refused fetch of the value at the absolute slot `index` with the
// text on top. An argument of the running function (`argument`) gets Lua's
// own argument error, "bad argument #2 to 'setParent' (<text>)", with the
// caller's place; a value the binding pushed itself (one taken from a
// reference), whose slot means nothing to the script, the text with the
// caller's place.
[[noreturn]] inline void raiseFetchError(lua_State* L, int index, bool argument) {
    if (argument)
        luaL_argerror(L, index, lua_tostring(L, -1));
    luaL_where(L, 1);
    lua_rotate(L, -2, 1);
    lua_concat(L, 2);
    lua_error(L);
    std::abort();  // lua_error does not return
}

// Raises "%s expected, got %s" for the value at the absolute slot `index`;
// the expected table is on top.
[[noreturn]] inline void raiseClassMismatch(lua_State* L, int index, bool argument) {
    const int expected = lua_gettop(L);
    const char* expectedText = typeTextOf(L, expected);
    const char* gotText = nullptr;
    if (lua_getmetatable(L, index)) {
        gotText = typeTextOf(L, -1);
        lua_pop(L, 1);
    }
    if (!gotText)
        gotText = luaL_typename(L, index);
    lua_pushfstring(L, "%s expected, got %s", expectedText ? expectedText : "?", gotText);
    raiseFetchError(L, index, argument);
}

// Whether a fetch's slot, as its caller gave it, is an argument of the
// running function: one counted from the bottom of the stack.
inline bool isArgumentSlot(int index) {
    return index > 0;
}

}  // namespace detail

// Pushes the table registered under `key`; raises the unknown-class error
// when this state has none.
inline void pushClassTable(lua_State* L, const void* key) {
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, key) != LUA_TTABLE) {
        lua_pop(L, 1);
        luaL_error(L, "%s", kUnknownClassText);
    }
}

namespace detail {

// A class as a script writes it: "class<oxy.Actor>" is "oxy.Actor", a
// read-only object's "const_class<oxy.Actor>" is "read-only oxy.Actor".
inline std::string scriptClassName(const char* typeText) {
    std::string text = typeText;
    std::string before;
    if (text.rfind("const_", 0) == 0) {
        text.erase(0, 6);
        before = "read-only ";
    }
    if (text.rfind("class<", 0) == 0 && text.back() == '>')
        text = text.substr(6, text.size() - 7);
    return before + text;
}

// Whether the table on top holds the function at `function` as a field of
// its own or of its getter or setter list; the name is pushed when it does.
inline bool pushNameOfFunctionIn(lua_State* L, int function) {
    const int table = lua_gettop(L);
    for (const char* list : {static_cast<const char*>(nullptr), "___getters", "___setters"}) {
        if (list) {
            lua_pushstring(L, list);
            if (lua_rawget(L, table) != LUA_TTABLE) {
                lua_pop(L, 1);
                continue;
            }
        } else {
            lua_pushvalue(L, table);
        }
        const int fields = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, fields)) {
            if (lua_rawequal(L, -1, function) && lua_type(L, -2) == LUA_TSTRING) {
                lua_pop(L, 1);
                lua_replace(L, fields);
                return true;
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    return false;
}

// The name of the running member of the class under `classKey` (or its
// const table): the name it was bound under, whatever name the script
// called it by; else the name Lua's call gives; else "?".
inline std::string runningMemberName(lua_State* L, const void* classKey, const void* constKey) {
    const int top = lua_gettop(L);
    lua_Debug call;
    std::string name = "?";
    if (lua_getstack(L, 0, &call) && lua_getinfo(L, "nf", &call)) {
        const int function = lua_gettop(L);
        if (call.name)
            name = call.name;
        for (const void* key : {classKey, constKey}) {
            if (!key || lua_rawgetp(L, LUA_REGISTRYINDEX, key) != LUA_TTABLE)
                continue;
            if (pushNameOfFunctionIn(L, function)) {
                name = lua_tostring(L, -1);
                break;
            }
        }
    }
    lua_settop(L, top);
    return name;
}

// Raises Lua's own argument error for the object of a member's call, so that
// a dot written for a colon is found from the message alone: "bad argument
// #1 to 'setText' (oxy.TextField expected, got string)", the class an object
// of another class has, or "got no value".
[[noreturn]] inline void raiseWrongSelf(lua_State* L, int index, const void* classKey, const void* constKey) {
    std::string got = luaL_typename(L, index);
    if (lua_type(L, index) == LUA_TUSERDATA && lua_getmetatable(L, index)) {
        if (const char* text = typeTextOf(L, -1))
            got = scriptClassName(text);
        lua_pop(L, 1);
    }
    pushClassTable(L, classKey);
    const char* expectedText = typeTextOf(L, -1);
    const std::string expected = expectedText ? scriptClassName(expectedText) : "?";
    lua_pop(L, 1);
    const std::string name = runningMemberName(L, classKey, constKey);
    luaL_error(L, "bad argument #%d to '%s' (%s expected, got %s)", index, name.c_str(), expected.c_str(), got.c_str());
    std::abort();  // luaL_error does not return
}

}  // namespace detail

// What the kit writes after the wrapper in an object's userdata when the
// object reaches Lua: the key of the class or const table it was made as,
// sealed. Every check of an object's class reads it, never the object's
// metatable or any other Lua value a script can reach and change.
struct ObjectStamp {
    const void* tableKey;
    std::uintptr_t seal;
};

// The size of the userdata of a wrapper W, its stamp after it.
template <class W>
constexpr std::size_t stampedSize() {
    static_assert(sizeof(W) % alignof(ObjectStamp) == 0, "the stamp follows the wrapper aligned");
    return sizeof(W) + sizeof(ObjectStamp);
}

// The key the kit's object at `index` was made as, or null for any other
// value; read as bytes, so that any userdata may be asked.
inline const void* stampedKeyAt(lua_State* L, int index) {
    const auto* block = static_cast<const unsigned char*>(lua_touserdata(L, index));
    // A light userdata's length is 0.
    const std::size_t length = block ? lua_rawlen(L, index) : 0;
    if (length < sizeof(CppObject) + sizeof(ObjectStamp))
        return nullptr;
    ObjectStamp stamp;
    std::memcpy(&stamp, block + length - sizeof stamp, sizeof stamp);
    return stamp.seal == sealOf(stamp.tableKey) ? stamp.tableKey : nullptr;
}

// Whether the table under `key` is the one under `classKey` or below it,
// or (when `constKey` is not null) the const one or below that.
inline bool keyIsOf(const void* key, const void* classKey, const void* constKey) {
    return key == classKey || isOrExtends(key, classKey) || (constKey && isOrExtends(key, constKey));
}

// The wrapper of the object at `index` made as an object of the class under
// `classKey` or below it, or (when `constKey` is not null) as a read-only
// one; an object whose finaliser already ran is refused. With `exact`
// (finalisers) only an object made as exactly that table's is accepted and
// a released wrapper is returned too, and anything else raises the error of
// a member's wrong object. Raises the kit's errors: "expect userdata, got
// %s" and "%s expected, got %s", as the argument error of a slot counted
// from the bottom (raiseFetchError).
inline CppObject* fetchWrapper(lua_State* L, int index, const void* classKey, const void* constKey, bool exact = false) {
    const bool argument = detail::isArgumentSlot(index);
    index = lua_absindex(L, index);
    const void* key = stampedKeyAt(L, index);
    if (exact) {
        // A finaliser is a member too: called by hand on anything else, it
        // names itself as every member does.
        if (key && key == classKey)
            return static_cast<CppObject*>(lua_touserdata(L, index));
        detail::raiseWrongSelf(L, index, classKey, nullptr);
    }
    if (key && keyIsOf(key, classKey, constKey)) {
        auto* wrapper = static_cast<CppObject*>(lua_touserdata(L, index));
        if (!wrapper->objectPtr())
            luaL_error(L, "%s", kReleasedObjectText);
        return wrapper;
    }
    if (lua_type(L, index) != LUA_TUSERDATA) {
        lua_pushfstring(L, "expect userdata, got %s", luaL_typename(L, index));
        detail::raiseFetchError(L, index, argument);
    }
    pushClassTable(L, classKey);
    detail::raiseClassMismatch(L, index, argument);
}

// Whether the value at `index` is an object of the class under `classKey`
// or below it, or (with `constKey`) a read-only one; never raises, so that
// an argument can be told apart from others before it is fetched.
inline bool isObjectOf(lua_State* L, int index, const void* classKey, const void* constKey = nullptr) {
    const void* key = stampedKeyAt(L, index);
    return key && keyIsOf(key, classKey, constKey);
}

// The wrapper of the object a member is called on (at `index`, the first
// argument): an object of the class under `classKey` or below it, or (with
// `constKey`) a read-only one, not released. Anything else raises the
// argument error of raiseWrongSelf, naming the member and the class.
inline CppObject* fetchSelfWrapper(lua_State* L, int index, const void* classKey, const void* constKey) {
    const void* key = stampedKeyAt(L, index);
    if (!key || !keyIsOf(key, classKey, constKey))
        detail::raiseWrongSelf(L, index, classKey, constKey);
    auto* wrapper = static_cast<CppObject*>(lua_touserdata(L, index));
    if (!wrapper->objectPtr())
        luaL_error(L, "%s", kReleasedObjectText);
    return wrapper;
}

template <class T>
T* fetchObject(lua_State* L, int index, bool allowConst) {
    using U = std::remove_const_t<T>;
    CppObject* wrapper = fetchWrapper(L, index, classKeyOf<U>(), allowConst ? constKeyOf<U>() : nullptr);
    return static_cast<U*>(wrapper->objectPtr());
}

template <class T>
T* CppObject::fetch(lua_State* L, int index, bool allowConst) {
    return fetchObject<T>(L, index, allowConst);
}

inline void CppObject::typeError(lua_State* L, int index, const void* expectedClassKey) {
    const bool argument = detail::isArgumentSlot(index);
    index = lua_absindex(L, index);
    pushClassTable(L, expectedClassKey);
    detail::raiseClassMismatch(L, index, argument);
}

namespace detail {

// One entry of a down-cast list: the test of one subclass, and the table
// whose list it was made for, so that an entry a script moved into another
// list is passed over.
struct DowncastEntry {
    const void* parent;
    DowncastTest test;
};

// What the down-cast walk found for objects of one dynamic type, for each
// of the tables (up to kStarts) they were pushed from: the key of the class
// found, with its table as the user value of the same number. Kept in the
// registry under the dynamic type and made again once any state's lists
// grew (the process's down-cast generation), so that a push of an object
// whose type was seen is two look-ups.
struct DowncastMemo {
    static constexpr int kStarts = 4;
    const void* dynamicType = nullptr;
    std::uint64_t generation = 0;
    int count = 0;
    int next = 0;
    const void* start[kStarts] = {};
    void* found[kStarts] = {};
};

inline std::atomic<std::uint64_t>& downcastGeneration() {
    static std::atomic<std::uint64_t> generation{1};
    return generation;
}

}  // namespace detail

// Appends a subclass's tests to its parent's class and const down-cast lists
// in this state and sets the parent's flags.
inline void registerDowncast(lua_State* L, void* parentClassKey, void* parentConstKey, DowncastTest classTest,
                             DowncastTest constTest) {
    // New lists make earlier results stale for the parent and every class
    // above it, whose walks pass through the parent.
    detail::downcastGeneration().fetch_add(1, std::memory_order_relaxed);
    const std::pair<void*, DowncastTest> lists[] = {{parentClassKey, classTest}, {parentConstKey, constTest}};
    for (const auto& [key, test] : lists) {
        pushClassTable(L, key);
        lua_pushliteral(L, "__downcast");
        lua_rawget(L, -2);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushliteral(L, "__downcast");
            lua_pushvalue(L, -2);
            lua_rawset(L, -4);
        }
        pushSealed<detail::DowncastEntry>(L, detail::DowncastEntry{key, test});
        lua_rawseti(L, -2, static_cast<lua_Integer>(lua_rawlen(L, -2)) + 1);
        lua_pop(L, 2);
        markDowncasts(key);
    }
}

// The key of the most derived registered class of `object`, starting at the
// table under `key` (the class of its static type). Only the tests the kit
// made for each table are asked: a list holding anything else raises "down-
// cast list of class<oxy.Actor> was changed". A key the state has no table
// for ends the walk.
inline void* findDowncastClass(lua_State* L, void* object, void* key) {
    while (hasDowncasts(key)) {
        lua_rawgetp(L, LUA_REGISTRYINDEX, key);
        luaL_checktype(L, -1, LUA_TTABLE);
        lua_pushliteral(L, "__downcast");
        // None: this state has no subclass of it.
        const int list = lua_rawget(L, -2);
        if (list == LUA_TNIL) {
            lua_pop(L, 2);
            break;
        }
        if (list != LUA_TTABLE)
            luaL_error(L, "down-cast list of %s was changed", detail::tableTypeName(L, -2));
        void* found = nullptr;
        const lua_Integer count = static_cast<lua_Integer>(lua_rawlen(L, -1));
        for (lua_Integer i = 1; i <= count && !found; ++i) {
            lua_rawgeti(L, -1, i);
            const auto* entry = toSealed<detail::DowncastEntry>(L, -1);
            if (!entry || entry->parent != key)
                luaL_error(L, "down-cast list of %s was changed", detail::tableTypeName(L, -3));
            found = entry->test(object, -1);
            lua_pop(L, 1);
        }
        lua_pop(L, 2);
        if (!found)
            break;
        const bool known = lua_rawgetp(L, LUA_REGISTRYINDEX, found) == LUA_TTABLE;
        lua_pop(L, 1);
        if (!known)
            break;
        key = found;
    }
    return key;
}

// The test of subclass S below parent P: the key of S's class (or const)
// table when the object is an S at the same address.
template <class S, class P, bool Const>
void* downcastTest(void* object, int) {
    auto* parent = static_cast<P*>(object);
    auto* sub = dynamic_cast<S*>(parent);
    if (!sub || static_cast<void*>(sub) != object)
        return nullptr;
    return Const ? constKeyOf<S>() : classKeyOf<S>();
}

// Pushes the metatable for an object of `dynamicType` pushed from the class
// under `start` and returns its key: findDowncastClass, remembered per
// dynamic type and start (DowncastMemo), since the walk's result depends
// only on them and the lists of this state.
inline void* pushDowncastMetatable(lua_State* L, void* object, void* start, const void* dynamicType) {
    using detail::DowncastMemo;
    const std::uint64_t generation = detail::downcastGeneration().load(std::memory_order_relaxed);
    lua_rawgetp(L, LUA_REGISTRYINDEX, dynamicType);
    DowncastMemo* memo = toSealed<DowncastMemo>(L, -1);
    if (!memo || memo->dynamicType != dynamicType || memo->generation != generation) {
        lua_pop(L, 1);
        DowncastMemo fresh;
        fresh.dynamicType = dynamicType;
        fresh.generation = generation;
        memo = pushSealedWith<DowncastMemo>(L, DowncastMemo::kStarts, fresh);
        lua_pushvalue(L, -1);
        lua_rawsetp(L, LUA_REGISTRYINDEX, dynamicType);
    }
    int slot = 0;
    while (slot < memo->count && memo->start[slot] != start)
        ++slot;
    if (slot < memo->count) {
        if (lua_getiuservalue(L, -1, slot + 1) == LUA_TTABLE) {
            lua_remove(L, -2);
            return memo->found[slot];
        }
        lua_pop(L, 1);
    } else if (memo->count < DowncastMemo::kStarts) {
        slot = memo->count++;
    } else {
        slot = memo->next;
        memo->next = (memo->next + 1) % DowncastMemo::kStarts;
    }
    void* found = findDowncastClass(L, object, start);
    memo->start[slot] = start;
    memo->found[slot] = found;
    pushClassTable(L, found);
    lua_pushvalue(L, -1);
    lua_setiuservalue(L, -3, slot + 1);
    lua_remove(L, -2);
    return found;
}

// Creates the userdata of a wrapper W(args...) made as an object of the
// table under the key that `pushMetatable` pushes and returns. The memory is
// made first and the wrapper constructed only once the metatable is found,
// so that a failed look-up leaves nothing to release. While the state
// closes, the wrapper is held by its ClosingState and the userdata borrows
// its object; the stamp stays at the userdata's end either way.
template <class W, class PushMetatable, class... A>
void pushWrapperWith(lua_State* L, PushMetatable pushMetatable, A&&... args) {
    static_assert(alignof(W) <= kUserdataAlignment, "wrapper too strictly aligned for a Lua userdata");
    static_assert(sizeof(CppObjectPtr) <= sizeof(W));
    auto* memory = static_cast<unsigned char*>(lua_newuserdatauv(L, stampedSize<W>(), 0));
    const void* key = pushMetatable();
    if (ClosingState* closing = ClosingState::of(L)) {
        auto wrapper = std::make_unique<W>(std::forward<A>(args)...);
        new (memory) CppObjectPtr(wrapper->objectPtr());
        closing->keep(std::move(wrapper));
    } else {
        new (memory) W(std::forward<A>(args)...);
    }
    const ObjectStamp stamp{key, sealOf(key)};
    std::memcpy(memory + sizeof(W), &stamp, sizeof stamp);
    lua_setmetatable(L, -2);
}

// Creates the userdata of a wrapper W(args...) with the metatable under `key`.
template <class W, class... A>
void pushWrapper(lua_State* L, void* key, A&&... args) {
    pushWrapperWith<W>(
        L,
        [L, key] {
            pushClassTable(L, key);
            return key;
        },
        std::forward<A>(args)...);
}

// Pushes a class-typed pointer in a holder W, classified by the down-cast walk.
template <class T, class W, class... A>
void pushClassified(lua_State* L, T* object, bool asConst, A&&... args) {
    using U = std::remove_const_t<T>;
    void* start = asConst ? constKeyOf<U>() : classKeyOf<U>();
    if constexpr (std::is_polymorphic_v<U>) {
        if (hasDowncasts(start)) {
            U* plain = const_cast<U*>(object);
            pushWrapperWith<W>(
                L, [L, plain, start] { return pushDowncastMetatable(L, plain, start, &typeid(*plain)); },
                std::forward<A>(args)...);
            return;
        }
    }
    pushWrapper<W>(L, start, std::forward<A>(args)...);
}

}  // namespace LuaIntf
