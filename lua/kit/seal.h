#pragma once
// What a script cannot forge: the memory of a full userdata, which only
// native code writes. A block the kit made starts with (or, in an object's
// wrapper, holds) a seal, the address of a kind's static byte mixed with a
// secret of the process drawn at its first use. A script can hand any
// userdata to any native function, copy a metatable's fields, swap upvalues
// and registry entries around; it cannot make a userdata whose bytes carry
// the seal of a kind without knowing the secret, so that a block whose seal
// matches is one the kit made for that kind, whatever the Lua values around
// it say.
#include <lua.hpp>

#include <cstddef>
#include <cstdint>
#include <new>
#include <random>
#include <utility>

namespace LuaIntf {

inline std::uintptr_t sealSecret() {
    static const std::uintptr_t secret = [] {
        std::random_device source;
        std::uintptr_t value = 0;
        for (int i = 0; i < 2; ++i)
            value = (value << 16 << 16) ^ source();
        return value | 1;  // never zero: a zeroed block carries no seal
    }();
    return secret;
}

inline std::uintptr_t sealOf(const void* kind) { return reinterpret_cast<std::uintptr_t>(kind) ^ sealSecret(); }

// A block of kind K in a full userdata: the seal, then the value.
template <class T>
struct Sealed {
    std::uintptr_t seal;
    T value;
};

template <class T>
struct SealKind {
    static inline char kind = 0;
};

// A new full userdata holding a T made of `args`, sealed as T's, with
// `userValues` user values; the value is returned, the userdata is on top.
template <class T, class... A>
T* pushSealedWith(lua_State* L, int userValues, A&&... args) {
    static_assert(alignof(Sealed<T>) <= alignof(double) || alignof(Sealed<T>) <= alignof(void*),
                  "too strictly aligned for a Lua userdata");
    auto* block = static_cast<Sealed<T>*>(lua_newuserdatauv(L, sizeof(Sealed<T>), userValues));
    new (&block->value) T(std::forward<A>(args)...);
    block->seal = sealOf(&SealKind<T>::kind);
    return &block->value;
}

template <class T, class... A>
T* pushSealed(lua_State* L, A&&... args) {
    return pushSealedWith<T>(L, 0, std::forward<A>(args)...);
}

// The T of the userdata at `index` when the kit sealed it as a T; null for
// any other value.
template <class T>
T* toSealed(lua_State* L, int index) {
    // A light userdata's length is 0, a string's block is no userdata.
    auto* block = static_cast<Sealed<T>*>(lua_touserdata(L, index));
    if (!block || lua_rawlen(L, index) < sizeof(Sealed<T>))
        return nullptr;
    return block->seal == sealOf(&SealKind<T>::kind) ? &block->value : nullptr;
}

}  // namespace LuaIntf
