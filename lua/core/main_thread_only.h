#pragma once
// SDL video and the engine's drawing state belong to the main thread. The
// functions of the core API that touch them are bound only into worlds made
// on the main thread (a script thread makes its world on its own thread),
// and each also refuses a call from any other thread, should a world ever
// be used away from the thread that made it.
#include <lua.hpp>

#include <stdexcept>

#include "engine/core/core_state.h"

namespace lua::core {

// Whether a world being made now belongs to the main thread.
inline bool makingMainThreadWorld() { return engine::core::isMainThread(); }

template <lua_CFunction F>
int mainThreadOnly(lua_State* L) {
    if (!engine::core::isMainThread())
        throw std::runtime_error("main thread only");
    return F(L);
}

}  // namespace lua::core
