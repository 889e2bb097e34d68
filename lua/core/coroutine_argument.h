#pragma once
// The coroutine a debug call is about: its first argument when that is a
// coroutine (the others follow it, `shift` says by how many slots), else
// the calling one.
#include <lua.hpp>

namespace lua::core {

inline lua_State* coroutineArgument(lua_State* L, int& shift) {
    if (lua_isthread(L, 1)) {
        shift = 1;
        return lua_tothread(L, 1);
    }
    shift = 0;
    return L;
}

}  // namespace lua::core
