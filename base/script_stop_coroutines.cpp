#include "base/script_stop_coroutines.h"

#include "base/script_stop.h"
#include "base/script_stop_watched.h"

namespace base::script_stop {
namespace {

// While a resume runs `co` for `resumer`: the entry names it as running.
// On the way out, also when an error leaves through the call (the C++
// build of Lua unwinds), the entry names what ran before again.
class Running {
public:
    Running(lua_State* resumer, lua_State* co, Watched* entry, const void* main)
        : _entry(entry && entry->main.load(std::memory_order_relaxed) == main ? entry : nullptr),
          _resumer(resumer) {
        // A state whose entry went with its close (a finaliser running
        // while the state closes) names nothing.
        if (!_entry)
            return;
        _before = _entry->running.load(std::memory_order_relaxed);
        _entry->running.store(co);
        if (armsFor(*_entry))
            armState(co);
    }
    ~Running() {
        if (!_entry)
            return;
        replaceWatched(*_entry, _entry->running, _before);
        if (armsFor(*_entry))
            armState(_resumer);
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    Watched* _entry;
    lua_State* _resumer;
    lua_State* _before = nullptr;
};

// The upvalues every replacement carries after its own: the entry and the
// state's main coroutine (light userdata), then the library's function.
Watched* entryUpvalue(lua_State* L, int first) {
    return static_cast<Watched*>(lua_touserdata(L, lua_upvalueindex(first)));
}
const void* mainUpvalue(lua_State* L, int first) { return lua_touserdata(L, lua_upvalueindex(first + 1)); }
lua_CFunction libraryUpvalue(lua_State* L, int first) { return lua_tocfunction(L, lua_upvalueindex(first + 2)); }

// coroutine.resume(co, ...) and coroutine.close(co): the library's
// function, called directly so that its argument errors and error
// positions are as before.
int resumeOrClose(lua_State* L) {
    lua_State* co = lua_tothread(L, 1);
    const lua_CFunction library = libraryUpvalue(L, 1);
    if (!co)
        return library(L);
    Running running(L, co, entryUpvalue(L, 1), mainUpvalue(L, 1));
    return library(L);
}

int resume(lua_State* L) { return resumeOrClose(L); }
int close(lua_State* L) { return resumeOrClose(L); }

// The function coroutine.wrap gives: the coroutine is its first upvalue,
// where the library's own wrapped function finds it.
int wrapped(lua_State* L) {
    lua_State* co = lua_tothread(L, lua_upvalueindex(1));
    const lua_CFunction library = libraryUpvalue(L, 2);
    Running running(L, co, entryUpvalue(L, 2), mainUpvalue(L, 2));
    return library(L);
}

// coroutine.wrap(f): the library's wrap makes the coroutine and its
// function, whose coroutine and C function the replacement takes over.
int wrap(lua_State* L) {
    const lua_CFunction libraryWrap = libraryUpvalue(L, 1);
    libraryWrap(L);
    const lua_CFunction libraryWrapped = lua_tocfunction(L, -1);
    lua_getupvalue(L, -1, 1);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, lua_upvalueindex(2));
    lua_pushcfunction(L, libraryWrapped);
    lua_pushcclosure(L, &wrapped, 4);
    return 1;
}

void replace(lua_State* L, int library, const char* name, lua_CFunction with, Watched& entry, lua_State* main) {
    lua_getfield(L, library, name);
    const lua_CFunction own = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    if (!own || own == with)
        return;
    lua_pushlightuserdata(L, &entry);
    lua_pushlightuserdata(L, main);
    lua_pushcfunction(L, own);
    lua_pushcclosure(L, with, 3);
    lua_setfield(L, library, name);
}

}  // namespace

void trackCoroutines(lua_State* L, Watched& entry) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
    lua_State* main = lua_tothread(L, -1);
    lua_pop(L, 1);
    luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
    if (lua_getfield(L, -1, LUA_COLIBNAME) == LUA_TTABLE) {
        const int library = lua_gettop(L);
        replace(L, library, "resume", &resume, entry, main);
        replace(L, library, "wrap", &wrap, entry, main);
        replace(L, library, "close", &close, entry, main);
    }
    lua_pop(L, 2);
}

bool resumesCoroutine(lua_CFunction function) { return function == &resume || function == &wrapped; }

}  // namespace base::script_stop
