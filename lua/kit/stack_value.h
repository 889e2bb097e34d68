#pragma once
// How C++ values cross the Lua stack: LuaValue<T> reads and pushes plain
// values (numbers, integers, booleans, strings, references, holders);
// LuaArg<P> reads one parameter of a bound function (objects by pointer,
// reference or copy included); pushResult pushes a result of any type.
#include <lua.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/core/object.h"
#include "lua/kit/lua_ref.h"
#include "lua/kit/object_access.h"
#include "lua/kit/protected_call.h"

namespace LuaIntf {

// An engine object that counts its own references.
template <class T>
concept RefCounted = requires(T* p) {
    p->addRef();
    p->releaseRef();
};

// A parameter that takes one Lua position and ignores it.
struct Ignored {};

// Bound classes: every class type without a LuaValue specialisation of its
// own. They cross as userdata of their registered class.
template <class T, class Enable>
struct LuaValue {
    static constexpr bool isObject = true;
};

template <class T>
inline constexpr bool isObjectType = std::is_class_v<T> && requires { LuaValue<T>::isObject; };

template <class T>
struct LuaValue<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static T get(lua_State* L, int index) { return static_cast<T>(luaL_checkinteger(L, index)); }
    static void push(lua_State* L, T value) { lua_pushinteger(L, static_cast<lua_Integer>(value)); }
};

template <class T>
struct LuaValue<T, std::enable_if_t<std::is_enum_v<T>>> {
    static T get(lua_State* L, int index) { return static_cast<T>(luaL_checkinteger(L, index)); }
    static void push(lua_State* L, T value) { lua_pushinteger(L, static_cast<lua_Integer>(value)); }
};

template <class T>
struct LuaValue<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static T get(lua_State* L, int index) { return static_cast<T>(luaL_checknumber(L, index)); }
    static void push(lua_State* L, T value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
};

template <>
struct LuaValue<bool> {
    static bool get(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }
    static void push(lua_State* L, bool value) { lua_pushboolean(L, value); }
};

template <>
struct LuaValue<std::string> {
    static std::string get(lua_State* L, int index) {
        size_t length = 0;
        const char* text = luaL_checklstring(L, index, &length);
        return std::string(text, length);
    }
    static void push(lua_State* L, const std::string& value) { lua_pushlstring(L, value.data(), value.size()); }
};

template <>
struct LuaValue<std::string_view> {
    // Valid while the string stays on the stack (for the length of a call).
    static std::string_view get(lua_State* L, int index) {
        size_t length = 0;
        const char* text = luaL_checklstring(L, index, &length);
        return std::string_view(text, length);
    }
    static void push(lua_State* L, std::string_view value) { lua_pushlstring(L, value.data(), value.size()); }
};

template <>
struct LuaValue<const char*> {
    static const char* get(lua_State* L, int index) { return luaL_checkstring(L, index); }
    static void push(lua_State* L, const char* value) {
        if (value)
            lua_pushstring(L, value);
        else
            lua_pushnil(L);
    }
};

template <>
struct LuaValue<char*> : LuaValue<const char*> {};

template <>
struct LuaValue<LuaRef> {
    static LuaRef get(lua_State* L, int index) { return LuaRef::fromStack(L, index); }
    static void push(lua_State* L, const LuaRef& value) { value.pushTo(L); }
};

template <>
struct LuaValue<Ignored> {
    static Ignored get(lua_State*, int) { return {}; }
};

// Pushes a class-typed pointer: null as nil; a counted engine object with one
// reference of its own; anything else borrowed, valid while its owner keeps it.
template <class T>
void pushObjectPointer(lua_State* L, T* object) {
    using U = std::remove_const_t<T>;
    if (!object) {
        lua_pushnil(L);
        return;
    }
    constexpr bool asConst = std::is_const_v<T>;
    if constexpr (RefCounted<U>) {
        using Holder = CppObjectSharedPtr<engine::intrusive_ptr<U>, U>;
        pushClassified<U, Holder>(L, const_cast<U*>(object), asConst, engine::intrusive_ptr<U>(const_cast<U*>(object)));
    } else {
        pushClassified<U, CppObjectPtr>(L, const_cast<U*>(object), asConst, static_cast<void*>(const_cast<U*>(object)));
    }
}

// Lends an object to Lua for the length of one call: no reference is taken.
template <class T>
void pushBorrowed(lua_State* L, T* object) {
    using U = std::remove_const_t<T>;
    if (!object) {
        lua_pushnil(L);
        return;
    }
    pushClassified<U, CppObjectPtr>(L, const_cast<U*>(object), std::is_const_v<T>,
                                    static_cast<void*>(const_cast<U*>(object)));
}

// A copy of a value in a userdata of its class (no down-cast: values are
// not polymorphic in Lua).
template <class T, class V>
void pushValueCopy(lua_State* L, V&& value) {
    using U = BareType<T>;
    pushWrapper<CppObjectValue<U>>(L, classKeyOf<U>(), std::forward<V>(value));
}

template <class T>
struct LuaValue<engine::intrusive_ptr<T>> {
    static engine::intrusive_ptr<T> get(lua_State* L, int index) {
        if (lua_isnoneornil(L, index))
            return {};
        return engine::intrusive_ptr<T>(fetchObject<T>(L, index, std::is_const_v<T>));
    }
    static void push(lua_State* L, const engine::intrusive_ptr<T>& value) {
        using U = std::remove_const_t<T>;
        if (!value) {
            lua_pushnil(L);
            return;
        }
        using Holder = CppObjectSharedPtr<engine::intrusive_ptr<U>, U>;
        U* object = const_cast<U*>(value.get());
        pushClassified<U, Holder>(L, object, std::is_const_v<T>, engine::intrusive_ptr<U>(object));
    }
};

// The object held by a shared pointer at `index`: nil and nothing are refused
// as any other value that is no object ("expect userdata, got nil"), an
// object not held so is "is not shared object".
template <class T>
std::shared_ptr<T> fetchShared(lua_State* L, int index) {
    using U = std::remove_const_t<T>;
    CppObject* wrapper = fetchWrapper(L, index, classKeyOf<U>(), std::is_const_v<T> ? constKeyOf<U>() : nullptr);
    std::shared_ptr<void> owner = wrapper->sharedOwner();
    if (!owner)
        luaL_error(L, "is not shared object");
    return std::shared_ptr<T>(std::move(owner), static_cast<U*>(wrapper->objectPtr()));
}

// nil and nothing give an empty pointer.
template <class T>
struct LuaValue<std::shared_ptr<T>> {
    static std::shared_ptr<T> get(lua_State* L, int index) {
        if (lua_isnoneornil(L, index))
            return {};
        return fetchShared<T>(L, index);
    }
    static void push(lua_State* L, const std::shared_ptr<T>& value) {
        using U = std::remove_const_t<T>;
        if (!value) {
            lua_pushnil(L);
            return;
        }
        using Holder = CppObjectSharedPtr<std::shared_ptr<U>, U>;
        U* object = const_cast<U*>(value.get());
        pushClassified<U, Holder>(L, object, std::is_const_v<T>, std::const_pointer_cast<U>(value));
    }
};

// One parameter of a bound function.
template <class P>
struct LuaArg {
    using Bare = BareType<P>;
    static constexpr int consumes = 1;

    static decltype(auto) get(lua_State* L, int index) {
        if constexpr (std::is_pointer_v<Bare> && isObjectType<std::remove_cv_t<std::remove_pointer_t<Bare>>>) {
            // An object pointer: nil or nothing gives null.
            using C = std::remove_pointer_t<Bare>;
            if (lua_isnoneornil(L, index))
                return static_cast<C*>(nullptr);
            return fetchObject<C>(L, index, std::is_const_v<C>);
        } else if constexpr (std::is_reference_v<P> && isObjectType<Bare>) {
            using C = std::remove_reference_t<P>;
            return static_cast<C&>(*fetchObject<C>(L, index, std::is_const_v<C>));
        } else if constexpr (isObjectType<Bare>) {
            return Bare(*fetchObject<const Bare>(L, index, true));
        } else {
            return LuaValue<Bare>::get(L, index);
        }
    }
};

template <>
struct LuaArg<lua_State*> {
    static constexpr int consumes = 0;
    static lua_State* get(lua_State* L, int) { return L; }
};

// The object of a method call: always an object, never nil; anything else
// raises the argument error that names the member and its class.
template <class C>
C* getSelf(lua_State* L, int index) {
    using U = std::remove_const_t<C>;
    CppObject* wrapper = fetchSelfWrapper(L, index, classKeyOf<U>(), std::is_const_v<C> ? constKeyOf<U>() : nullptr);
    return static_cast<U*>(wrapper->objectPtr());
}

template <class R>
int pushResult(lua_State* L, R&& value);

namespace detail {
template <class T>
struct IsTuple : std::false_type {};
template <class... A>
struct IsTuple<std::tuple<A...>> : std::true_type {};
}  // namespace detail

// Pushes one result (a tuple pushes each element) and returns the count.
template <class R>
int pushResult(lua_State* L, R&& value) {
    using Bare = BareType<R>;
    if constexpr (std::is_array_v<Bare>) {
        static_assert(std::is_same_v<std::remove_cv_t<std::remove_extent_t<Bare>>, char>, "only text arrays push");
        LuaValue<const char*>::push(L, value);
        return 1;
    } else if constexpr (detail::IsTuple<Bare>::value) {
        int count = 0;
        std::apply([L, &count](auto&&... items) { ((count += pushResult(L, std::forward<decltype(items)>(items))), ...); },
                   std::forward<R>(value));
        return count;
    } else if constexpr (std::is_pointer_v<Bare> && isObjectType<std::remove_cv_t<std::remove_pointer_t<Bare>>>) {
        pushObjectPointer(L, value);
        return 1;
    } else if constexpr (isObjectType<Bare>) {
        if constexpr (std::is_lvalue_reference_v<R> && RefCounted<Bare>) {
            // A counted engine object returned by reference is shared, not copied.
            pushObjectPointer(L, &value);
        } else {
            pushValueCopy<Bare>(L, std::forward<R>(value));
        }
        return 1;
    } else {
        LuaValue<Bare>::push(L, value);
        return 1;
    }
}

// Pushes any value the way a bound function pushes its result.
template <class V>
void pushValue(lua_State* L, V&& value) {
    const int count = pushResult(L, std::forward<V>(value));
    if (count != 1)
        throw LuaException("value does not push as exactly one Lua value");
}

template <class T>
T LuaRef::toValue() const {
    lua_State* L = state();
    if (!L)
        throw LuaException("empty reference has no value");
    push();
    const int index = lua_gettop(L);
    // Conversion errors raise Lua errors: run them protected so that C++
    // callers get an exception instead of a panic.
    if constexpr (std::is_same_v<T, LuaRef>) {
        lua_pop(L, 1);
        return *this;
    } else {
        std::optional<BareType<T>> result;
        lua_pushcfunction(L, [](lua_State* S) -> int {
            auto* target = static_cast<std::optional<BareType<T>>*>(lua_touserdata(S, 2));
            target->emplace(LuaArg<T>::get(S, 1));
            return 0;
        });
        lua_pushvalue(L, index);
        lua_pushlightuserdata(L, &result);
        if (protectedCall(L, 2, 0, nullptr) != LUA_OK) {
            LuaException error(L);
            lua_settop(L, index - 1);
            throw error;
        }
        lua_settop(L, index - 1);
        return std::move(*result);
    }
}

template <class T>
LuaRef LuaRef::make(lua_State* L, T&& value) {
    pushValue(L, std::forward<T>(value));
    return popFromStack(L);
}

template <class V>
void LuaRef::rawsetField(std::string_view name, V&& value) const {
    pushTableOrThrow();
    lua_pushlstring(_state, name.data(), name.size());
    if constexpr (std::is_same_v<BareType<V>, LuaRef>)
        value.pushTo(_state);
    else
        pushValue(_state, std::forward<V>(value));
    lua_rawset(_state, -3);
    lua_pop(_state, 1);
}

}  // namespace LuaIntf

// LuaRef::call, which goes through the one door of script calls.
#include "lua/kit/script_call.h"
