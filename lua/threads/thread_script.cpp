#include "lua/threads/thread_script.h"

#include <lua.hpp>

#include <string_view>

#include "base/sealed_chunks.h"
#include "base/script_source.h"
#include "base/script_text.h"
#include "lua/kit/lua_exception.h"
#include "lua/threads/thread_job.h"
#include "lua/world/script_reader.h"

namespace lua::threads {

std::string compileThreadScript(lua_State* L, const std::string& path) {
    std::string text;
    if (!luaUnit::readWorldScript(*base::ScriptSource::current(), path, &text))
        throw refusedStart(path, "no file '" + path + "'");
    // Text, or a dump this run sealed, as every loader takes a chunk; the
    // thread's world gets it sealed again.
    const std::string_view code = base::compiledPartOf(text);
    const int loaded = base::loadChunk(L, code, path.c_str(), "bt");
    if (loaded != LUA_OK) {
        const std::string message = loaded == LUA_ERRMEM ? "out of memory" : LuaIntf::LuaException::textOnTop(L);
        lua_pop(L, 1);
        throw refusedStart(path, message);
    }
    std::string chunk;
    const bool dumped = base::dumpSealed(L, false, &chunk);
    lua_pop(L, 1);
    if (!dumped)
        throw refusedStart(path, "out of memory");
    return chunk;
}

}  // namespace lua::threads
