#pragma once
// The index and assignment handlers of module, class, const and static
// tables, and the stubs that raise the read-only and const-access errors.
#include <lua.hpp>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lua/kit/lua_exception.h"
#include "lua/kit/object_access.h"
#include "lua/kit/protected_call.h"

namespace LuaIntf::detail {

// Guards the "___super" walk against a chain that a script made circular.
inline constexpr int kMaxClassDepth = 256;

// The text of a table key for error messages.
inline const char* keyText(lua_State* L, int index) {
    const int type = lua_type(L, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER)
        return luaL_tolstring(L, index, nullptr);  // leaves a copy on the stack, fine before an error
    return luaL_typename(L, index);
}

inline const char* tableTypeText(lua_State* L, int index) {
    const char* text = typeTextOf(L, index);
    return text ? text : luaL_typename(L, index);
}

// Members of a class table and its parents, raw fields only: what a static
// table offers besides its own entries (oxy.Actor.setX).
inline int indexClassMembers(lua_State* L, int classTable) {
    lua_pushvalue(L, classTable);
    for (int depth = 0; depth < kMaxClassDepth; ++depth) {
        lua_pushvalue(L, 2);
        if (lua_rawget(L, -2) != LUA_TNIL)
            return 1;
        lua_pop(L, 1);
        lua_pushliteral(L, "___super");
        if (lua_rawget(L, -2) != LUA_TTABLE)
            return 0;
        lua_remove(L, -2);
    }
    return 0;
}

// __index (object or table, key): the raw field, then "___getters", then up
// "___super"; a static table then offers the members of its class. A method
// found in a parent is copied into the first table, so that the next lookup
// of it is a single raw read: bound calls stay cheap in deep class trees.
inline int indexHandler(lua_State* L) {
    if (!lua_getmetatable(L, 1))
        return luaL_error(L, "invalid meta table found when try to get property '%s.%s'", luaL_typename(L, 1),
                          keyText(L, 2));
    const int first = lua_gettop(L);
    lua_pushvalue(L, 2);
    if (lua_rawget(L, first) != LUA_TNIL)
        return 1;
    lua_pop(L, 1);
    lua_pushvalue(L, first);
    for (int depth = 0; depth < kMaxClassDepth; ++depth) {
        const int table = lua_gettop(L);
        if (depth > 0) {
            lua_pushvalue(L, 2);
            if (lua_rawget(L, table) != LUA_TNIL) {
                if (lua_type(L, -1) == LUA_TFUNCTION) {
                    lua_pushvalue(L, 2);
                    lua_pushvalue(L, -2);
                    lua_rawset(L, first);
                }
                return 1;
            }
            lua_pop(L, 1);
        }
        lua_pushliteral(L, "___getters");
        if (lua_rawget(L, table) != LUA_TTABLE)
            return luaL_error(L, "invalid meta table found when try to get property '%s.%s'", tableTypeText(L, table),
                              keyText(L, 2));
        lua_pushvalue(L, 2);
        const int getterType = lua_rawget(L, -2);
        if (getterType == LUA_TFUNCTION) {
            lua_pushvalue(L, 1);
            lua_call(L, 1, 1);
            return 1;
        }
        if (getterType != LUA_TNIL)
            return 1;
        lua_pop(L, 2);
        lua_pushliteral(L, "___super");
        if (lua_rawget(L, table) != LUA_TTABLE)
            break;
        lua_remove(L, table);
    }
    lua_pushliteral(L, "___class");
    if (lua_rawget(L, first) == LUA_TTABLE)
        return indexClassMembers(L, lua_gettop(L));
    return 0;  // not found: nil
}

// The position of the nearest Lua code on the call stack ("chunk:line: "),
// so that errors raised through the kit's own handlers point at the script.
inline void pushScriptPosition(lua_State* L) {
    lua_Debug info;
    for (int level = 1; lua_getstack(L, level, &info); ++level) {
        lua_getinfo(L, "Sl", &info);
        if (info.currentline > 0) {
            lua_pushfstring(L, "%s:%d: ", info.short_src, info.currentline);
            return;
        }
        if (*info.what != 'C')
            break;
    }
    lua_pushliteral(L, "");
}

// Whether the text begins with a place, "chunk:line: ".
inline bool startsWithPosition(const char* text) {
    const char* colon = std::strchr(text, ':');
    if (!colon || !std::isdigit(static_cast<unsigned char>(colon[1])))
        return false;
    const char* end = colon + 1;
    while (std::isdigit(static_cast<unsigned char>(*end)))
        ++end;
    return end[0] == ':' && end[1] == ' ';
}

// Raises again the error on top that a setter raised. The setter's caller
// is the kit's handler, not the script, so Lua's own texts (the argument
// errors of its checks) come without a place: a text that has none gets the
// script's, as a function the script called gives it.
[[noreturn]] inline void raiseAtScriptPosition(lua_State* L) {
    if (lua_type(L, -1) == LUA_TSTRING && !startsWithPosition(lua_tostring(L, -1))) {
        pushScriptPosition(L);
        lua_rotate(L, -2, 1);
        lua_concat(L, 2);
    }
    lua_error(L);
    std::abort();  // lua_error does not return
}

// __newindex (object or table, key, value): a setter of "___setters" along "___super".
inline int newIndexHandler(lua_State* L) {
    if (!lua_getmetatable(L, 1))
        return luaL_error(L, "invalid meta table found when try to set property '%s.%s'", luaL_typename(L, 1),
                          keyText(L, 2));
    const int first = lua_gettop(L);
    for (int depth = 0; depth < kMaxClassDepth; ++depth) {
        const int table = lua_gettop(L);
        lua_pushliteral(L, "___setters");
        if (lua_rawget(L, table) != LUA_TTABLE)
            return luaL_error(L, "invalid meta table found when try to set property '%s.%s'", tableTypeText(L, table),
                              keyText(L, 2));
        lua_pushvalue(L, 2);
        if (lua_rawget(L, -2) == LUA_TFUNCTION) {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 3);
            if (protectedCall(L, 2, 0, nullptr) != LUA_OK)
                raiseAtScriptPosition(L);
            return 0;
        }
        lua_pop(L, 2);
        lua_pushliteral(L, "___super");
        if (lua_rawget(L, table) != LUA_TTABLE)
            break;
        if (table != first)
            lua_remove(L, table);
    }
    return luaL_error(L, "property '%s.%s' is not found or not writable", tableTypeText(L, first), keyText(L, 2));
}

// Upvalue 1: the full member name ("class<oxy.Actor>.x").
inline int readOnlyError(lua_State* L) {
    pushScriptPosition(L);
    lua_pushfstring(L, "property '%s' is read-only", lua_tostring(L, lua_upvalueindex(1)));
    lua_concat(L, 2);
    return lua_error(L);
}

inline int constAccessError(lua_State* L) {
    pushScriptPosition(L);
    lua_pushfstring(L, "member function '%s' can not be access by const object", lua_tostring(L, lua_upvalueindex(1)));
    lua_concat(L, 2);
    return lua_error(L);
}

inline void pushNamedStub(lua_State* L, lua_CFunction stub, const std::string& fullName) {
    lua_pushlstring(L, fullName.data(), fullName.size());
    lua_pushcclosure(L, stub, 1);
}

// The iterator of nameWalk: Lua's next over the walk's own table.
inline int nextName(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 2);
    if (lua_next(L, 1))
        return 2;
    lua_pushnil(L);
    return 1;
}

// Whether the key on top is one of the table's own metamethods ("__index")
// or of the kit's fields ("___getters"), which are no names of its.
inline bool isMetaKey(lua_State* L) {
    if (lua_type(L, -1) != LUA_TSTRING)
        return false;
    size_t length = 0;
    const char* key = lua_tolstring(L, -1, &length);
    return length >= 2 && key[0] == '_' && key[1] == '_';
}

// __pairs of a module or a class's static table: the names a read finds
// with the values it gives, in a plain table made for the walk. That is
// each table's own fields, then what its getters give (its constants and
// properties), from the table up along "___super", a name found first
// hiding the same name further up; metamethods and the kit's own fields
// are left out.
inline int nameWalk(lua_State* L) {
    luaL_checktype(L, 1, LUA_TTABLE);
    lua_settop(L, 1);
    lua_pushcfunction(L, &nextName);
    lua_newtable(L);
    const int names = lua_gettop(L);
    lua_pushvalue(L, 1);
    for (int depth = 0; depth < kMaxClassDepth && lua_istable(L, -1); ++depth) {
        const int table = lua_gettop(L);
        lua_pushnil(L);
        while (lua_next(L, table)) {
            lua_pushvalue(L, -2);
            if (!isMetaKey(L) && lua_rawget(L, names) == LUA_TNIL) {
                lua_pop(L, 1);
                lua_pushvalue(L, -2);
                lua_pushvalue(L, -2);
                lua_rawset(L, names);
            } else {
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
        }
        lua_pushliteral(L, "___getters");
        if (lua_rawget(L, table) == LUA_TTABLE) {
            const int getters = lua_gettop(L);
            lua_pushnil(L);
            while (lua_next(L, getters)) {
                lua_pushvalue(L, -2);
                if (lua_rawget(L, names) == LUA_TNIL && lua_type(L, -2) == LUA_TFUNCTION) {
                    lua_pop(L, 1);
                    lua_pushvalue(L, -2);
                    lua_pushvalue(L, -2);
                    lua_pushvalue(L, 1);
                    lua_call(L, 1, 1);
                    lua_rawset(L, names);
                } else {
                    lua_pop(L, 1);
                }
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
        lua_pushliteral(L, "___super");
        lua_rawget(L, table);
        lua_remove(L, table);
    }
    lua_settop(L, names);
    lua_pushnil(L);
    return 3;
}

// Gives the table at `index` the kit's fields: its type text, empty getter
// and setter lists, and the two handlers.
inline void setUpKitTable(lua_State* L, int index, const std::string& typeText) {
    index = lua_absindex(L, index);
    lua_pushliteral(L, "___type");
    lua_pushlstring(L, typeText.data(), typeText.size());
    lua_rawset(L, index);
    lua_pushliteral(L, "___getters");
    lua_newtable(L);
    lua_rawset(L, index);
    lua_pushliteral(L, "___setters");
    lua_newtable(L);
    lua_rawset(L, index);
    lua_pushliteral(L, "__index");
    lua_pushcfunction(L, &indexHandler);
    lua_rawset(L, index);
    lua_pushliteral(L, "__newindex");
    lua_pushcfunction(L, &newIndexHandler);
    lua_rawset(L, index);
}

// A module's or a static table's names can be walked with pairs.
inline void setUpNameWalk(lua_State* L, int index) {
    index = lua_absindex(L, index);
    lua_pushliteral(L, "__pairs");
    lua_pushcfunction(L, &nameWalk);
    lua_rawset(L, index);
}

// table[list][name] = the value on top (popped), list being "___getters" or "___setters".
inline void setListEntry(lua_State* L, int table, const char* list, const char* name) {
    table = lua_absindex(L, table);
    lua_getfield(L, table, list);  // raw fields of kit tables; no metamethod is involved
    if (!lua_istable(L, -1)) {
        lua_pop(L, 2);
        throw LuaException(std::string("table without ") + list + " for '" + name + "'");
    }
    lua_rotate(L, -2, 1);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

}  // namespace LuaIntf::detail
