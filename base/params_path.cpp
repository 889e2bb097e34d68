#include "base/params_path.h"

namespace base::params {
namespace {

// Calls `walk` in protected mode with the given arguments already pushed;
// leaves `results` values (or, on failure, that many nils) on the stack.
bool protectedCall(lua_State* L, int arguments, int results, std::string* error) {
    if (lua_pcall(L, arguments, results, 0) == LUA_OK)
        return true;
    if (error) {
        size_t length = 0;
        const char* message = lua_tolstring(L, -1, &length);
        *error = message ? std::string(message, length) : std::string("error object is not a string");
    }
    lua_pop(L, 1);
    for (int i = 0; i < results; ++i)
        lua_pushnil(L);
    return false;
}

// Indexes the value on top of the stack with the text key and replaces it by the result.
void indexTop(lua_State* L, const char* key, size_t length) {
    lua_pushlstring(L, key, length);
    lua_gettable(L, -2);
    lua_remove(L, -2);
}

// Argument 1: the path; argument 2 (light userdata or nil): the HiddenGlobal
// test. Result: the value at the path.
int readPath(lua_State* L) {
    size_t length = 0;
    const char* path = lua_tolstring(L, 1, &length);
    const std::string_view whole(path, length);
    const HiddenGlobal hidden = lua_isnil(L, 2) ? nullptr : *static_cast<HiddenGlobal*>(lua_touserdata(L, 2));
    lua_pushglobaltable(L);
    const int globals = lua_gettop(L);
    lua_pushvalue(L, globals);
    size_t start = 0;
    while (true) {
        const size_t dot = whole.find('.', start);
        const size_t end = dot == std::string_view::npos ? whole.size() : dot;
        const std::string_view name = whole.substr(start, end - start);
        if (hidden && lua_rawequal(L, -1, globals) && hidden(name)) {
            lua_pushnil(L);
            return 1;
        }
        indexTop(L, path + start, end - start);
        if (dot == std::string_view::npos || lua_isnil(L, -1))
            return 1;
        start = dot + 1;
    }
}

// Arguments: the path and the value. No result.
int writePath(lua_State* L) {
    size_t length = 0;
    const char* path = lua_tolstring(L, 1, &length);
    const std::string_view whole(path, length);
    const size_t last = whole.rfind('.');
    lua_pushglobaltable(L);
    if (last != std::string_view::npos) {
        size_t start = 0;
        while (start <= last) {
            const size_t dot = whole.find('.', start);
            indexTop(L, path + start, dot - start);
            if (!lua_istable(L, -1))
                return luaL_error(L, "'%s' is not a table", std::string(whole.substr(0, dot)).c_str());
            start = dot + 1;
        }
    }
    const size_t keyStart = last == std::string_view::npos ? 0 : last + 1;
    lua_pushlstring(L, path + keyStart, length - keyStart);
    lua_pushvalue(L, 2);
    lua_settable(L, -3);
    return 0;
}

}  // namespace

bool pushPathValue(lua_State* L, std::string_view path, HiddenGlobal hidden, std::string* error) {
    if (!lua_checkstack(L, 6)) {
        if (error)
            *error = "stack overflow";
        return false;
    }
    lua_pushcfunction(L, readPath);
    lua_pushlstring(L, path.data(), path.size());
    if (hidden)
        lua_pushlightuserdata(L, &hidden);
    else
        lua_pushnil(L);
    return protectedCall(L, 2, 1, error);
}

bool pushPathValue(lua_State* L, std::string_view path, std::string* error) {
    return pushPathValue(L, path, nullptr, error);
}

bool assignPathValue(lua_State* L, std::string_view path, int valueIndex, std::string* error) {
    if (!lua_checkstack(L, 4)) {
        if (error)
            *error = "stack overflow";
        return false;
    }
    valueIndex = lua_absindex(L, valueIndex);
    lua_pushcfunction(L, writePath);
    lua_pushlstring(L, path.data(), path.size());
    lua_pushvalue(L, valueIndex);
    return protectedCall(L, 2, 0, error);
}

}  // namespace base::params
