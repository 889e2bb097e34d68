#pragma once
// Fetching bound objects from the Lua stack and handing native objects to
// Lua: the type checks with their error texts, the down-cast walk to the
// most derived registered class, and the creation of object userdata.
#include <lua.hpp>

#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <typeinfo>
#include <type_traits>
#include <utility>

#include "lua/kit/class_key.h"
#include "lua/kit/closing_state.h"
#include "lua/kit/cpp_object.h"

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

// Each class and const table carries marks under light-userdata keys: its
// own key (value 2) and the key of every table above it along "___super"
// (value 1), so that a type check is one raw read of the metatable. The
// down-cast cache of a table lives beside them, keyed by dynamic type.
inline constexpr lua_Integer kOwnMark = 2;
inline constexpr lua_Integer kAncestorMark = 1;

inline void markTable(lua_State* L, int table, const void* key) {
    table = lua_absindex(L, table);
    lua_pushinteger(L, kOwnMark);
    lua_rawsetp(L, table, key);
}

// Gives the table at `to` the marks of the table at `from` as ancestor marks.
inline void copyMarks(lua_State* L, int from, int to) {
    from = lua_absindex(L, from);
    to = lua_absindex(L, to);
    lua_pushnil(L);
    while (lua_next(L, from) != 0) {
        if (lua_type(L, -2) == LUA_TLIGHTUSERDATA && lua_type(L, -1) == LUA_TNUMBER) {
            lua_pushvalue(L, -2);
            lua_pushinteger(L, kAncestorMark);
            lua_rawset(L, to);
        }
        lua_pop(L, 1);
    }
}

// Removes the down-cast cache entries (tables under light-userdata keys)
// of the table at `index`.
inline void clearDowncastCache(lua_State* L, int index) {
    index = lua_absindex(L, index);
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        const bool cached = lua_type(L, -2) == LUA_TLIGHTUSERDATA && lua_type(L, -1) == LUA_TTABLE;
        lua_pop(L, 1);
        if (cached) {
            // Clearing a present field during a traversal is allowed.
            lua_pushvalue(L, -1);
            lua_pushnil(L);
            lua_rawset(L, index);
        }
    }
}

// The wrapper of the object at `index` whose metatable is the table under
// `classKey`, a table below it along "___super", or (when `constKey` is not
// null) the const table or a table below that; an object whose finaliser
// already ran is refused. With `exact` (finalisers) only the table itself is
// accepted and a released wrapper is returned too, and anything else raises
// the error of a member's wrong object. Raises the kit's errors: "expect
// userdata, got %s" and "%s expected, got %s", as the argument error of a
// slot counted from the bottom (raiseFetchError).
inline CppObject* fetchWrapper(lua_State* L, int index, const void* classKey, const void* constKey, bool exact = false) {
    const bool argument = detail::isArgumentSlot(index);
    index = lua_absindex(L, index);
    if (lua_type(L, index) != LUA_TUSERDATA && !exact) {
        lua_pushfstring(L, "expect userdata, got %s", luaL_typename(L, index));
        detail::raiseFetchError(L, index, argument);
    }
    if (!exact) {
        if (lua_getmetatable(L, index)) {
            bool accepted = lua_rawgetp(L, -1, classKey) != LUA_TNIL;
            lua_pop(L, 1);
            if (!accepted && constKey) {
                accepted = lua_rawgetp(L, -1, constKey) != LUA_TNIL;
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
            if (accepted) {
                auto* wrapper = static_cast<CppObject*>(lua_touserdata(L, index));
                if (!wrapper->objectPtr())
                    luaL_error(L, "%s", kReleasedObjectText);
                return wrapper;
            }
        }
        pushClassTable(L, classKey);
        detail::raiseClassMismatch(L, index, argument);
    }
    // A finaliser is a member too: called by hand on anything else, it
    // names itself as every member does.
    if (lua_type(L, index) == LUA_TUSERDATA && lua_getmetatable(L, index)) {
        lua_rawgetp(L, -1, classKey);
        const bool own = lua_tointeger(L, -1) == kOwnMark;
        lua_pop(L, 2);
        if (own)
            return static_cast<CppObject*>(lua_touserdata(L, index));
    }
    detail::raiseWrongSelf(L, index, classKey, nullptr);
}

// Whether the value at `index` is an object of the class under `classKey`
// or below it, or (with `constKey`) a read-only one; never raises, so that
// an argument can be told apart from others before it is fetched.
inline bool isObjectOf(lua_State* L, int index, const void* classKey, const void* constKey = nullptr) {
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index))
        return false;
    bool found = lua_rawgetp(L, -1, classKey) != LUA_TNIL;
    lua_pop(L, 1);
    if (!found && constKey) {
        found = lua_rawgetp(L, -1, constKey) != LUA_TNIL;
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return found;
}

// The wrapper of the object a member is called on (at `index`, the first
// argument): an object of the class under `classKey` or below it, or (with
// `constKey`) a read-only one, not released. Anything else raises the
// argument error of raiseWrongSelf, naming the member and the class.
inline CppObject* fetchSelfWrapper(lua_State* L, int index, const void* classKey, const void* constKey) {
    if (!isObjectOf(L, index, classKey, constKey))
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

// Appends a subclass's tests to its parent's class and const down-cast lists
// in this state and sets the parent's flags.
inline void registerDowncast(lua_State* L, void* parentClassKey, void* parentConstKey, DowncastTest classTest,
                             DowncastTest constTest) {
    // New lists make earlier results stale for the parent and every class
    // above it, whose walks pass through the parent.
    for (void* key : {parentClassKey, parentConstKey}) {
        pushClassTable(L, key);
        for (int depth = 0; depth < 256 && lua_istable(L, -1); ++depth) {
            clearDowncastCache(L, -1);
            lua_pushliteral(L, "___super");
            lua_rawget(L, -2);
            lua_remove(L, -2);
        }
        lua_pop(L, 1);
    }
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
        auto* slot = static_cast<DowncastTest*>(lua_newuserdatauv(L, sizeof(DowncastTest), 0));
        *slot = test;
        lua_rawseti(L, -2, static_cast<lua_Integer>(lua_rawlen(L, -2)) + 1);
        lua_pop(L, 2);
        markDowncasts(key);
    }
}

// The key of the most derived registered class of `object`, starting at the
// table under `key` (the class of its static type).
inline void* findDowncastClass(lua_State* L, void* object, void* key) {
    while (hasDowncasts(key)) {
        lua_rawgetp(L, LUA_REGISTRYINDEX, key);
        luaL_checktype(L, -1, LUA_TTABLE);
        lua_pushliteral(L, "__downcast");
        lua_rawget(L, -2);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 2);
            break;
        }
        void* found = nullptr;
        const lua_Integer count = static_cast<lua_Integer>(lua_rawlen(L, -1));
        for (lua_Integer i = 1; i <= count && !found; ++i) {
            lua_rawgeti(L, -1, i);
            auto* test = static_cast<DowncastTest*>(lua_touserdata(L, -1));
            if (test && *test)
                found = (*test)(object, -1);
            lua_pop(L, 1);
        }
        lua_pop(L, 2);
        if (!found)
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
// under `start`: findDowncastClass, remembered in the start table per
// dynamic type, since the walk's result depends only on that type and the
// lists of this state.
inline void pushDowncastMetatable(lua_State* L, void* object, void* start, const void* dynamicType) {
    pushClassTable(L, start);
    if (lua_rawgetp(L, -1, dynamicType) != LUA_TTABLE) {
        lua_pop(L, 1);
        pushClassTable(L, findDowncastClass(L, object, start));
        lua_pushvalue(L, -1);
        lua_rawsetp(L, -3, dynamicType);
    }
    lua_remove(L, -2);
}

// Creates the userdata of a wrapper W(args...); `pushMetatable` pushes its
// metatable. The memory is made first and the wrapper constructed only once
// the metatable is found, so that a failed look-up leaves nothing to release.
// While the state closes, the wrapper is held by its ClosingState and the
// userdata borrows its object.
template <class W, class PushMetatable, class... A>
void pushWrapperWith(lua_State* L, PushMetatable pushMetatable, A&&... args) {
    static_assert(alignof(W) <= kUserdataAlignment, "wrapper too strictly aligned for a Lua userdata");
    static_assert(sizeof(CppObjectPtr) <= sizeof(W));
    void* memory = lua_newuserdatauv(L, sizeof(W), 0);
    pushMetatable();
    if (ClosingState* closing = ClosingState::of(L)) {
        auto wrapper = std::make_unique<W>(std::forward<A>(args)...);
        new (memory) CppObjectPtr(wrapper->objectPtr());
        closing->keep(std::move(wrapper));
    } else {
        new (memory) W(std::forward<A>(args)...);
    }
    lua_setmetatable(L, -2);
}

// Creates the userdata of a wrapper W(args...) with the metatable under `key`.
template <class W, class... A>
void pushWrapper(lua_State* L, void* key, A&&... args) {
    pushWrapperWith<W>(L, [L, key] { pushClassTable(L, key); }, std::forward<A>(args)...);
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
                L, [L, plain, start] { pushDowncastMetatable(L, plain, start, &typeid(*plain)); },
                std::forward<A>(args)...);
            return;
        }
    }
    pushWrapper<W>(L, start, std::forward<A>(args)...);
}

}  // namespace LuaIntf
