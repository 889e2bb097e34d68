#include "base/script_output.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <string_view>

#include "engine/core/log.h"

namespace base::script_output {
namespace {

// Where Lua's io library keeps the default output in the registry.
constexpr const char* kDefaultOutput = "_IO_output";

// As Lua's print: luaL_tolstring of each argument (so __tostring and
// __name count, and a __tostring that gives no string raises its error),
// joined by tabs, with a line end. The text is whole before it is handed
// on, so that an error raised midway prints nothing.
int print(lua_State* L) {
    const int count = lua_gettop(L);
    luaL_Buffer line;
    luaL_buffinit(L, &line);
    for (int i = 1; i <= count; ++i) {
        if (i > 1)
            luaL_addchar(&line, '\t');
        luaL_tolstring(L, i, nullptr);
        luaL_addvalue(&line);
    }
    luaL_addchar(&line, '\n');
    luaL_pushresult(&line);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    engine::log::print(std::string_view(text, length));
    return 0;
}

// The two streams every world's io.stdout writes through, one keeping an
// unfinished line until its end and one ("no" of setvbuf) handing on each
// write. Unbuffered, so that nothing waits in a stdio buffer, shared by the
// worlds and threads (a FILE has a lock of its own), and never closed, as
// the standard output is not.
ssize_t writeKept(void*, const char* data, size_t size) {
    engine::log::print(std::string_view(data, size));
    return static_cast<ssize_t>(size);
}

ssize_t writeAtOnce(void*, const char* data, size_t size) {
    engine::log::print(std::string_view(data, size));
    engine::log::flushPrint();
    return static_cast<ssize_t>(size);
}

// The log has no position, as a pipe has none.
int refuseSeek(void*, off64_t*, int) {
    errno = ESPIPE;
    return -1;
}

FILE* openStream(cookie_write_function_t* write) {
    FILE* stream = fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, write, &refuseSeek, nullptr});
    if (stream)
        setvbuf(stream, nullptr, _IONBF, 0);
    return stream;
}

FILE* keptStream() {
    static FILE* const stream = openStream(&writeKept);
    return stream;
}

FILE* atOnceStream() {
    static FILE* const stream = openStream(&writeAtOnce);
    return stream;
}

bool writesToLog(const luaL_Stream* file) {
    return file && file->closef && file->f && (file->f == keptStream() || file->f == atOnceStream());
}

// The file argument as Lua's io methods take it, with their errors.
luaL_Stream* fileArgument(lua_State* L) {
    auto* file = static_cast<luaL_Stream*>(luaL_checkudata(L, 1, LUA_FILEHANDLE));
    if (!file->closef)
        luaL_error(L, "attempt to use a closed file");
    return file;
}

// Calls the library's own function (the first upvalue) with the arguments.
int callLibrary(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

int flushFile(lua_State* L) {
    if (writesToLog(fileArgument(L)))
        engine::log::flushPrint();
    return callLibrary(L);
}

int flushDefaultOutput(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kDefaultOutput);
    const bool toLog = writesToLog(static_cast<luaL_Stream*>(luaL_testudata(L, -1, LUA_FILEHANDLE)));
    lua_pop(L, 1);
    if (toLog)
        engine::log::flushPrint();
    return callLibrary(L);
}

// On the log's stream a mode picks the stream; the arguments are checked
// as the library checks them, before any file is handed to it.
int setvbufFile(lua_State* L) {
    static const char* const modes[] = {"no", "full", "line", nullptr};
    luaL_Stream* file = fileArgument(L);
    const int mode = luaL_checkoption(L, 2, nullptr, modes);
    luaL_optinteger(L, 3, LUAL_BUFFERSIZE);
    if (!writesToLog(file))
        return callLibrary(L);
    engine::log::flushPrint();
    file->f = mode == 0 ? atOnceStream() : keptStream();
    return luaL_fileresult(L, 1, nullptr);
}

// Puts `wrapper` in place of table[name], with the function it replaces as
// its upvalue; the table is on top.
void wrap(lua_State* L, const char* name, lua_CFunction wrapper) {
    lua_getfield(L, -1, name);
    lua_pushcclosure(L, wrapper, 1);
    lua_setfield(L, -2, name);
}

void routeStandardOutput(lua_State* L) {
    const int top = lua_gettop(L);
    lua_getfield(L, LUA_REGISTRYINDEX, LUA_LOADED_TABLE);
    lua_getfield(L, -1, LUA_IOLIBNAME);
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return;
    }
    lua_getfield(L, -1, "stdout");
    auto* standardOutput = static_cast<luaL_Stream*>(luaL_testudata(L, -1, LUA_FILEHANDLE));
    lua_pop(L, 1);
    if (!standardOutput || !standardOutput->closef) {
        lua_settop(L, top);
        return;
    }
    if (!keptStream() || !atOnceStream())
        throw std::bad_alloc();
    // The library's own file, so that io.output() and io.stdout stay one
    // and its closing stays refused.
    standardOutput->f = keptStream();
    wrap(L, "flush", &flushDefaultOutput);
    luaL_getmetatable(L, LUA_FILEHANDLE);
    lua_getfield(L, -1, "__index");
    if (lua_istable(L, -1)) {
        wrap(L, "flush", &flushFile);
        wrap(L, "setvbuf", &setvbufFile);
    }
    lua_settop(L, top);
}

}  // namespace

void install(lua_State* L) {
    // A world made without Lua's libraries gets no print of its own.
    const bool hasPrint = lua_getglobal(L, "print") != LUA_TNIL;
    lua_pop(L, 1);
    if (hasPrint) {
        lua_pushcfunction(L, &print);
        lua_setglobal(L, "print");
    }
    routeStandardOutput(L);
}

}  // namespace base::script_output
