#pragma once
// Native callables as Lua functions: a C closure holding a copy of the
// callable in a sealed full userdata, its one upvalue (with a "__gc" that
// destroys it when the callable needs destruction); a callable without
// state is a light C function. A native pointer never lies in a Lua value
// that a script can rewrite (debug.setupvalue): a closure whose upvalue is
// not the box the kit made for its callable's type refuses the call.
// Arguments are read by the callable's
// parameter types, the result is pushed by its return type, and a
// std::exception leaving the callable becomes a Lua error carrying exactly
// its text (a std::invalid_argument with the caller's place first); one that
// an argument's conversion throws as std::invalid_argument is Lua's argument
// error for that argument. Lua's own errors pass through as C++ unwinding.
#include <lua.hpp>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "lua/kit/raw_api.h"
#include "lua/kit/seal.h"
#include "lua/kit/stack_value.h"

namespace LuaIntf {

namespace detail {

template <class F>
struct CallableTraits : CallableTraits<decltype(&F::operator())> {
    static constexpr bool isMember = false;  // a functor: the object is not a Lua argument
};

template <class R, class... A>
struct CallableTraits<R (*)(A...)> {
    using Result = R;
    using Args = std::tuple<A...>;
    using Class = void;
    static constexpr bool isMember = false;
    static constexpr bool isConst = false;
};
template <class R, class... A>
struct CallableTraits<R (*)(A...) noexcept> : CallableTraits<R (*)(A...)> {};
template <class R, class... A>
struct CallableTraits<R(A...)> : CallableTraits<R (*)(A...)> {};

#define VEK_LUA_MEMBER_TRAITS(QUALIFIERS, CONST)   \
    template <class R, class C, class... A>        \
    struct CallableTraits<R (C::*)(A...) QUALIFIERS> { \
        using Result = R;                          \
        using Args = std::tuple<A...>;             \
        using Class = C;                           \
        static constexpr bool isMember = true;     \
        static constexpr bool isConst = CONST;     \
    };
VEK_LUA_MEMBER_TRAITS(, false)
VEK_LUA_MEMBER_TRAITS(const, true)
VEK_LUA_MEMBER_TRAITS(noexcept, false)
VEK_LUA_MEMBER_TRAITS(const noexcept, true)
VEK_LUA_MEMBER_TRAITS(&, false)
VEK_LUA_MEMBER_TRAITS(const&, true)
#undef VEK_LUA_MEMBER_TRAITS

template <class... A>
constexpr std::array<int, sizeof...(A) + 1> argumentOffsets() {
    std::array<int, sizeof...(A) + 1> offsets{};
    const int counts[] = {LuaArg<A>::consumes..., 0};
    for (std::size_t i = 0; i < sizeof...(A); ++i)
        offsets[i + 1] = offsets[i] + counts[i];
    return offsets;
}

// The first parameter of a functor bound as a method is its object: fetched
// strictly (never nil), by pointer, reference or copy.
template <bool StrictSelf, std::size_t I, class P>
decltype(auto) readArgument(lua_State* L, int index) {
    using Bare = BareType<P>;
    if constexpr (StrictSelf && I == 0 && std::is_pointer_v<Bare> &&
                  isObjectType<std::remove_cv_t<std::remove_pointer_t<Bare>>>) {
        return getSelf<std::remove_pointer_t<Bare>>(L, index);
    } else if constexpr (StrictSelf && I == 0 && std::is_reference_v<P> && isObjectType<Bare>) {
        using C = std::remove_reference_t<P>;
        return static_cast<C&>(*getSelf<C>(L, index));
    } else if constexpr (StrictSelf && I == 0 && isObjectType<Bare>) {
        return Bare(*getSelf<const Bare>(L, index));
    } else {
        return LuaArg<P>::get(L, index);
    }
}

// One argument read by `read`: a converter that refuses the value by throwing
// std::invalid_argument (a money amount out of range) gives Lua's own
// argument error for the slot, "bad argument #1 to 'incCredit' (bad
// parameter: 'amount')", with the caller's place. The exception is gone
// before the error is raised.
template <class Read>
decltype(auto) readRefusing(lua_State* L, int index, Read&& read) {
    std::string refused;
    try {
        return read();
    } catch (const std::invalid_argument& error) {
        refused = error.what();
    }
    luaL_argerror(L, index, refused.c_str());
    std::abort();  // luaL_argerror does not return
}

template <class F>
using ResultOf = typename CallableTraits<F>::Result;

// A callable of the exact form int(lua_State*) pushes its own results.
template <class F>
constexpr bool isRawLuaFunction() {
    using T = CallableTraits<F>;
    return std::is_same_v<typename T::Result, int> && std::is_same_v<typename T::Args, std::tuple<lua_State*>>;
}

}  // namespace detail

// How a closure reads its arguments: from slot First on; member pointers take
// their object from slot 1; Chain returns the object (slot 1) instead of the result.
template <int First, bool StrictSelf = false, bool Chain = false>
struct CallMode {
    template <class F>
    static int call(lua_State* L, F& fn) {
        using T = detail::CallableTraits<F>;
        return callWith<F>(L, fn, std::make_index_sequence<std::tuple_size_v<typename T::Args>>{});
    }

private:
    template <class F, std::size_t... I>
    static int callWith(lua_State* L, F& fn, std::index_sequence<I...>) {
        using T = detail::CallableTraits<F>;
        using Args = typename T::Args;
        using R = typename T::Result;
        constexpr auto offsets = detail::argumentOffsets<std::tuple_element_t<I, Args>...>();
        if constexpr (T::isMember) {
            using C = std::conditional_t<T::isConst, const typename T::Class, typename T::Class>;
            C* self = getSelf<C>(L, 1);
            if constexpr (detail::isRawLuaFunction<F>() && !Chain) {
                return (self->*fn)(L);
            } else {
                std::tuple<decltype(LuaArg<std::tuple_element_t<I, Args>>::get(L, 0))...> args{
                    detail::readRefusing(L, First + offsets[I], [L, index = First + offsets[I]]() -> decltype(auto) {
                        return LuaArg<std::tuple_element_t<I, Args>>::get(L, index);
                    })...};
                auto invoke = [&](auto&&... a) -> decltype(auto) { return (self->*fn)(std::forward<decltype(a)>(a)...); };
                return finish<R>(L, invoke, args);
            }
        } else {
            if constexpr (detail::isRawLuaFunction<F>() && !Chain) {
                return fn(L);
            } else {
                std::tuple<decltype(detail::readArgument<StrictSelf, I, std::tuple_element_t<I, Args>>(L, 0))...> args{
                    detail::readRefusing(L, First + offsets[I], [L, index = First + offsets[I]]() -> decltype(auto) {
                        return detail::readArgument<StrictSelf, I, std::tuple_element_t<I, Args>>(L, index);
                    })...};
                auto invoke = [&](auto&&... a) -> decltype(auto) { return fn(std::forward<decltype(a)>(a)...); };
                return finish<R>(L, invoke, args);
            }
        }
    }

    template <class R, class Invoke, class Tuple>
    static int finish(lua_State* L, Invoke& invoke, Tuple& args) {
        if constexpr (std::is_void_v<R>) {
            std::apply(invoke, std::move(args));
        } else if constexpr (Chain) {
            (void)std::apply(invoke, std::move(args));
        } else {
            return pushResult<R>(L, std::apply(invoke, std::move(args)));
        }
        if constexpr (Chain) {
            lua_pushvalue(L, 1);
            return 1;
        } else {
            return 0;
        }
    }
};

namespace detail {

// The callable and whether it is still alive (a finalised box refuses calls).
template <class F>
struct CallableBox {
    F fn;
    bool alive = true;
};

template <class F>
struct CallableGcKey {
    static inline char key = 0;
};

// The box is sealed: whatever upvalue or argument a script puts in its
// place, only a box the kit made for this callable's type is used.
template <class F>
int destroyCallable(lua_State* L) {
    auto* box = toSealed<CallableBox<F>>(L, 1);
    if (box && box->alive) {
        box->alive = false;
        box->fn.~F();
    }
    return 0;
}

template <class F, class Mode>
int closureEntry(lua_State* L) {
    auto* box = toSealed<CallableBox<F>>(L, lua_upvalueindex(1));
    if (!box)
        return luaL_error(L, "function was changed");
    if (!box->alive)
        return luaL_error(L, "function was released");
    // A plain message, never a format; no position prefix but for a
    // refused value (std::invalid_argument).
    return guardedCall(L, ErrorAt::Text, [box](lua_State* S) { return Mode::call(S, box->fn); });
}

// A callable without state (a lambda capturing nothing) needs no upvalue:
// the function is a light C function, no object at all.
template <class F, class Mode>
int statelessEntry(lua_State* L) {
    static_assert(std::is_empty_v<F> && std::is_default_constructible_v<F>);
    F fn{};
    return guardedCall(L, ErrorAt::Text, [&fn](lua_State* S) { return Mode::call(S, fn); });
}

// The closure over a userdata holding the callable: its one upvalue, with
// a "__gc" that destroys the callable when it needs destruction.
template <class Mode, class Stored>
void pushBoxedFunction(lua_State* L, Stored fn) {
    using Box = CallableBox<Stored>;
    static_assert(alignof(Sealed<Box>) <= kUserdataAlignment, "callable too strictly aligned for a Lua userdata");
    pushSealed<Box>(L, Box{std::move(fn)});
    if constexpr (!std::is_trivially_destructible_v<Stored>) {
        if (lua_rawgetp(L, LUA_REGISTRYINDEX, &CallableGcKey<Stored>::key) != LUA_TTABLE) {
            lua_pop(L, 1);
            lua_createtable(L, 0, 1);
            lua_pushcfunction(L, &destroyCallable<Stored>);
            lua_setfield(L, -2, "__gc");
            lua_pushvalue(L, -1);
            lua_rawsetp(L, LUA_REGISTRYINDEX, &CallableGcKey<Stored>::key);
        }
        lua_setmetatable(L, -2);
    }
    lua_pushcclosure(L, &closureEntry<Stored, Mode>, 1);
}

}  // namespace detail

// Pushes `fn` as a Lua function that reads its arguments as Mode says.
template <class Mode = CallMode<1>, class F>
void pushFunction(lua_State* L, F fn) {
    using Stored = std::decay_t<F>;
    if constexpr (std::is_empty_v<Stored> && std::is_default_constructible_v<Stored> &&
                  std::is_trivially_copyable_v<Stored>) {
        lua_pushcfunction(L, (&detail::statelessEntry<Stored, Mode>));
    } else {
        detail::pushBoxedFunction<Mode>(L, std::move(fn));
    }
}

template <class F>
void LuaRef::rawsetFunction(std::string_view name, F&& function) const {
    pushTableOrThrow();
    lua_pushlstring(_state, name.data(), name.size());
    pushFunction(_state, std::forward<F>(function));
    lua_rawset(_state, -3);
    lua_pop(_state, 1);
}

// A bound function as a reference, for storing or calling from C++.
template <class F>
LuaRef makeFunction(lua_State* L, F&& function) {
    pushFunction(L, std::forward<F>(function));
    return LuaRef::popFromStack(L);
}

}  // namespace LuaIntf
