#pragma once
// Guards of the serialisers' raw Lua work: a paused collector while C++ holds
// views into Lua strings, and the readers' protected calls turned back into
// C++ exceptions.
#include <new>
#include <stdexcept>
#include <string>

#include <lua.hpp>

#include "script/value_encoding.h"

namespace qm2 {

// Keeps the collector from running while a writer holds views into Lua
// strings (weak tables could otherwise drop a string still in use).
class CollectorPause {
public:
    explicit CollectorPause(lua_State* L) : L(L), _wasRunning(lua_gc(L, LUA_GCISRUNNING) == 1) {
        if (_wasRunning)
            lua_gc(L, LUA_GCSTOP);
    }
    ~CollectorPause() {
        if (_wasRunning)
            lua_gc(L, LUA_GCRESTART);
    }
    CollectorPause(const CollectorPause&) = delete;
    CollectorPause& operator=(const CollectorPause&) = delete;

private:
    lua_State* L;
    bool _wasRunning;
};

// After a native call that failed with status: pops the error and throws it as
// std::bad_alloc (out of memory) or as "unserialize error " and its text.
[[noreturn]] inline void throwReadFailure(lua_State* L, int status) {
    if (status == LUA_ERRMEM) {
        lua_pop(L, 1);
        throw std::bad_alloc();
    }
    std::string text(encoding::kReadErrorPrefix);
    const char* message = lua_tostring(L, -1);
    text += message ? message : "lua error";
    lua_pop(L, 1);
    throw std::runtime_error(text);
}

}  // namespace qm2
