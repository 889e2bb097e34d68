#pragma once
// How long the references into one Lua state may be used. A native object
// can keep a Lua value (a handler, a render function, an attached value)
// and outlive the state that holds it: an object a finaliser made while the
// state closed, one owned by the engine or by a process-wide image. A
// registry reference into a closed state names freed memory, so every
// reference the kit takes carries the life of its state: while the state is
// open the reference is used and released there; once it has closed the
// reference reads as empty and its release touches nothing.
//
// The holder of a state (LuaContext) makes the life with the state and ends
// it right after lua_close; a state without one (a bare luaL_newstate) gives
// references that are taken as open for as long as they live.
#include <lua.hpp>

#include <atomic>

namespace LuaIntf {

class WorldLife {
public:
    // Gives L a life, held by the caller until end().
    static WorldLife* begin(lua_State* L);
    // The life of L (any thread of it), or null when it has none.
    static WorldLife* of(lua_State* L);

    // Marks the state closed and drops the holder's hold: called once,
    // after lua_close.
    void end() noexcept;

    bool open() const noexcept { return _open.load(std::memory_order_acquire); }

    void hold() noexcept { _holders.fetch_add(1, std::memory_order_relaxed); }
    void drop() noexcept;

private:
    WorldLife() = default;

    std::atomic<bool> _open{true};
    std::atomic<int> _holders{1};
};

}  // namespace LuaIntf
