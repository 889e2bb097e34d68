#pragma once
// Native callables as Lua functions: a C closure holding a copy of the
// callable. A small callable of plain bytes (a function or member function
// pointer, a lambda capturing pointers or numbers) lies in the closure's own
// upvalues as integers, so that the function is one object for the
// collector to mark and sweep; any other in a full userdata, the closure's
// one upvalue (with a "__gc" that destroys it when the callable needs
// destruction). Arguments are read by the callable's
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

template <class F>
int destroyCallable(lua_State* L) {
    auto* box = static_cast<CallableBox<F>*>(lua_touserdata(L, 1));
    if (box && box->alive) {
        box->alive = false;
        box->fn.~F();
    }
    return 0;
}

template <class F, class Mode>
int closureEntry(lua_State* L) {
    auto* box = static_cast<CallableBox<F>*>(lua_touserdata(L, lua_upvalueindex(1)));
    if (!box->alive)
        return luaL_error(L, "function was released");
    // A plain message, never a format; no position prefix but for a
    // refused value (std::invalid_argument).
    return guardedCall(L, ErrorAt::Text, [box](lua_State* S) { return Mode::call(S, box->fn); });
}

// Whether calling the callable leaves it as it was: not so for a mutable
// lambda, whose captures each call may change for the next.
template <class Op>
struct ConstCallOperator : std::false_type {};
template <class R, class C, class... A>
struct ConstCallOperator<R (C::*)(A...) const> : std::true_type {};
template <class R, class C, class... A>
struct ConstCallOperator<R (C::*)(A...) const noexcept> : std::true_type {};

template <class F>
constexpr bool callLeavesItAsItWas() {
    if constexpr (std::is_class_v<F>)
        return ConstCallOperator<decltype(&F::operator())>::value;
    else
        return true;
}

// A callable kept in the closure's upvalues, a Lua integer for each eight
// of its bytes: each call reads a copy of it from there, so only one that
// a call leaves as it was.
template <class F>
constexpr bool kCallableInUpvalues = std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F> &&
                                     sizeof(F) <= 4 * sizeof(lua_Integer) && callLeavesItAsItWas<F>();

// None for a callable without state (a lambda capturing nothing): then the
// function is a light C function, no object at all.
template <class F>
constexpr int kUpvalueWords =
    std::is_empty_v<F> ? 0 : static_cast<int>((sizeof(F) + sizeof(lua_Integer) - 1) / sizeof(lua_Integer));

template <class F>
using UpvalueWords = std::array<lua_Integer, kUpvalueWords<F> == 0 ? 1 : kUpvalueWords<F>>;

template <class F, class Mode>
int inlineClosureEntry(lua_State* L) {
    UpvalueWords<F> words{};
    for (int i = 0; i < kUpvalueWords<F>; ++i)
        words[static_cast<size_t>(i)] = lua_tointegerx(L, lua_upvalueindex(i + 1), nullptr);
    alignas(F) unsigned char bytes[sizeof(F)];
    std::memcpy(bytes, words.data(), sizeof(F));
    F* fn = std::launder(reinterpret_cast<F*>(bytes));
    return guardedCall(L, ErrorAt::Text, [fn](lua_State* S) { return Mode::call(S, *fn); });
}

// The closure over a userdata holding the callable.
template <class Mode, class Stored>
void pushBoxedFunction(lua_State* L, Stored fn) {
    using Box = CallableBox<Stored>;
    static_assert(alignof(Box) <= kUserdataAlignment, "callable too strictly aligned for a Lua userdata");
    void* memory = lua_newuserdatauv(L, sizeof(Box), 0);
    new (memory) Box{std::move(fn)};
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
    if constexpr (detail::kCallableInUpvalues<Stored>) {
        detail::UpvalueWords<Stored> words{};
        std::memcpy(words.data(), &fn, sizeof(Stored));
        for (int i = 0; i < detail::kUpvalueWords<Stored>; ++i)
            lua_pushinteger(L, words[static_cast<size_t>(i)]);
        lua_pushcclosure(L, &detail::inlineClosureEntry<Stored, Mode>, detail::kUpvalueWords<Stored>);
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
