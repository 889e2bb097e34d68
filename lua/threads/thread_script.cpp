#include "lua/threads/thread_script.h"

#include <lua.hpp>

#include <new>
#include <string_view>

#include "base/script_source.h"
#include "base/script_text.h"
#include "lua/kit/lua_exception.h"
#include "lua/threads/thread_job.h"
#include "lua/world/script_reader.h"

namespace lua::threads {
namespace {

// Appends what lua_dump writes; a write that finds no memory ends the dump.
int appendChunk(lua_State*, const void* bytes, size_t size, void* chunk) {
    try {
        static_cast<std::string*>(chunk)->append(static_cast<const char*>(bytes), size);
        return 0;
    } catch (const std::bad_alloc&) {
        return 1;
    }
}

}  // namespace

std::string compileThreadScript(lua_State* L, const std::string& path) {
    std::string text;
    if (!luaUnit::readWorldScript(*base::ScriptSource::current(), path, &text))
        throw refusedStart(path, "no file '" + path + "'");
    // Text or a precompiled chunk, as the host runs a script file.
    const std::string_view code = base::compiledPartOf(text);
    const int loaded = luaL_loadbufferx(L, code.data(), code.size(), path.c_str(), "bt");
    if (loaded != LUA_OK) {
        const std::string message = loaded == LUA_ERRMEM ? "out of memory" : LuaIntf::LuaException::textOnTop(L);
        lua_pop(L, 1);
        throw refusedStart(path, message);
    }
    std::string chunk;
    const int dumped = lua_dump(L, &appendChunk, &chunk, 0);
    lua_pop(L, 1);
    if (dumped != 0)
        throw refusedStart(path, "out of memory");
    return chunk;
}

}  // namespace lua::threads
