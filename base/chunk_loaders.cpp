#include "base/chunk_loaders.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/sealed_chunks.h"
#include "base/script_text.h"

namespace base {
namespace {

// The slot load keeps the reader's last piece in, as the library's does.
constexpr int kReaderSlot = 5;

// The chunk a reader function gives, piece by piece until nil or an empty
// string, gathered before it is loaded: the seal covers the whole.
void readPieces(lua_State* L, luaL_Buffer* chunk) {
    for (;;) {
        luaL_checkstack(L, 2, "too many nested functions");
        lua_pushvalue(L, 1);
        lua_call(L, 0, 1);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            return;
        }
        if (!lua_isstring(L, -1))
            luaL_error(L, "reader function must return a string");
        size_t size = 0;
        lua_tolstring(L, -1, &size);
        if (size == 0) {
            lua_pop(L, 1);
            return;
        }
        luaL_addvalue(chunk);
    }
}

// The loaded chunk on top, or fail and the message; `env` (a slot, 0 for
// none) becomes the chunk's first upvalue, as the library sets it.
int loadResult(lua_State* L, int status, int env) {
    if (status != LUA_OK) {
        luaL_pushfail(L);
        lua_insert(L, -2);
        return 2;
    }
    if (env != 0) {
        lua_pushvalue(L, env);
        if (!lua_setupvalue(L, -2, 1))
            lua_pop(L, 1);
    }
    return 1;
}

// load(chunk [, chunkname [, mode [, env]]])
int load(lua_State* L) {
    size_t length = 0;
    const char* text = lua_tolstring(L, 1, &length);
    const char* mode = luaL_optstring(L, 3, "bt");
    const int env = lua_isnone(L, 4) ? 0 : 4;
    if (text) {
        const char* name = luaL_optstring(L, 2, text);
        return loadResult(L, loadChunk(L, std::string_view(text, length), name, mode), env);
    }
    const char* name = luaL_optstring(L, 2, "=(load)");
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, kReaderSlot);
    luaL_Buffer chunk;
    luaL_buffinit(L, &chunk);
    readPieces(L, &chunk);
    luaL_pushresult(&chunk);
    size_t size = 0;
    const char* bytes = lua_tolstring(L, -1, &size);
    const int status = loadChunk(L, std::string_view(bytes, size), name, mode);
    lua_remove(L, -2);
    return loadResult(L, status, env);
}

// loadfile([filename [, mode [, env]]])
int loadFile(lua_State* L) {
    const char* file = luaL_optstring(L, 1, nullptr);
    const char* mode = luaL_optstring(L, 2, nullptr);
    const int env = lua_isnone(L, 3) ? 0 : 3;
    return loadResult(L, loadFileChunk(L, file, mode), env);
}

int doFileResults(lua_State* L, int, lua_KContext) { return lua_gettop(L) - 1; }

// dofile([filename])
int doFile(lua_State* L) {
    const char* file = luaL_optstring(L, 1, nullptr);
    lua_settop(L, 1);
    if (loadFileChunk(L, file, nullptr) != LUA_OK)
        return lua_error(L);
    lua_callk(L, 0, LUA_MULTRET, 0, &doFileResults);
    return doFileResults(L, 0, 0);
}

// string.dump(f [, strip])
int dump(lua_State* L) {
    const bool strip = lua_toboolean(L, 2);
    luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, 1);
    std::string sealed;
    if (!dumpSealed(L, strip, &sealed))
        return luaL_error(L, "unable to dump given function");
    lua_pushlstring(L, sealed.data(), sealed.size());
    return 1;
}

int refuseNativeLibrary(lua_State* L) {
    lua_pushstring(L, "package.loadlib: no native library can be loaded in a script world");
    return lua_error(L);
}

}  // namespace

int loadFileChunk(lua_State* L, const char* file, const char* mode) {
    std::string name = file ? std::string("@") + file : std::string("=stdin");
    FILE* stream = file ? std::fopen(file, "rb") : stdin;
    if (!stream) {
        lua_pushfstring(L, "cannot open %s: %s", file, std::strerror(errno));
        return LUA_ERRFILE;
    }
    std::string bytes;
    char block[8192];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, stream)) > 0)
        bytes.append(block, got);
    const bool failed = std::ferror(stream) != 0;
    const int readError = errno;
    if (file)
        std::fclose(stream);
    else
        std::clearerr(stream);
    if (failed) {
        lua_pushfstring(L, "cannot read %s: %s", name.c_str() + 1, std::strerror(readError));
        return LUA_ERRFILE;
    }
    // A binary chunk starts the file; text is compiled as Lua's file loader
    // takes it (no byte-order mark, a "#" first line read as empty).
    const std::string_view chunk =
        !bytes.empty() && bytes[0] == LUA_SIGNATURE[0] ? std::string_view(bytes) : compiledPartOf(bytes);
    return loadChunk(L, chunk, name.c_str(), mode);
}

void installChunkLoaders(lua_State* L) {
    lua_pushcfunction(L, &load);
    lua_setglobal(L, "load");
    lua_pushcfunction(L, &loadFile);
    lua_setglobal(L, "loadfile");
    lua_pushcfunction(L, &doFile);
    lua_setglobal(L, "dofile");
    if (lua_getglobal(L, "string") == LUA_TTABLE) {
        lua_pushcfunction(L, &dump);
        lua_setfield(L, -2, "dump");
    }
    lua_pop(L, 1);
}

void refuseNativeLibraries(lua_State* L) {
    if (lua_getglobal(L, "package") == LUA_TTABLE) {
        lua_pushcfunction(L, &refuseNativeLibrary);
        lua_setfield(L, -2, "loadlib");
    }
    lua_pop(L, 1);
}

}  // namespace base
