#include "lua/core/world_memory.h"

#include <exception>

#include "engine/core/log.h"
#include "lua/script/lua_serializer.h"

namespace lua::core {
namespace {

// The key of an entry of oxy.memory as a warning names it. Never converted
// in place: that would break the traversal the key belongs to.
std::string memoryKeyText(lua_State* L, int key) {
    switch (lua_type(L, key)) {
    case LUA_TSTRING: {
        size_t length = 0;
        const char* text = lua_tolstring(L, key, &length);
        return std::string(text, length);
    }
    case LUA_TNUMBER: {
        const std::string text = lua_isinteger(L, key) ? lua_pushfstring(L, "%I", lua_tointeger(L, key))
                                                        : lua_pushfstring(L, "%f", lua_tonumber(L, key));
        lua_pop(L, 1);
        return text;
    }
    case LUA_TBOOLEAN: return lua_toboolean(L, key) ? "true" : "false";
    default: return std::string("<") + luaL_typename(L, key) + ">";
    }
}

// Pushes a copy of the memory table at `memory` that holds only the entries
// the encoding can write; each entry left out is named in a warning. An entry
// is tried inside a table of its own, so that it is measured at the depth it
// has in oxy.memory.
void pushWritableEntries(lua_State* L, int memory) {
    lua_newtable(L);
    const int kept = lua_gettop(L);
    lua_newtable(L);
    const int probe = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, memory) != 0) {
        const int value = lua_gettop(L);
        const int key = value - 1;
        lua_pushvalue(L, key);
        lua_pushvalue(L, value);
        lua_rawset(L, probe);
        try {
            qm2::serializeLua(L, probe, true);
            lua_pushvalue(L, key);
            lua_pushvalue(L, value);
            lua_rawset(L, kept);
        } catch (const std::exception& e) {
            engine::log::warning("oxy.memory.%s not kept: %s", memoryKeyText(L, key).c_str(), e.what());
        }
        lua_pushvalue(L, key);
        lua_pushnil(L);
        lua_rawset(L, probe);
        lua_settop(L, key);
    }
    lua_settop(L, kept);
}

}  // namespace

void installWorldMemory(lua_State* L, const std::string& kept) {
    lua_getglobal(L, "oxy");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
    }
    lua_pushliteral(L, "memory");
    if (!kept.empty()) {
        qm2::unserializeLuaPush(L, kept);
    } else {
        lua_newtable(L);
    }
    // Raw: oxy is a module table whose metatable refuses new fields.
    lua_rawset(L, -3);
    lua_setglobal(L, "oxy");
}

std::string keepWorldMemory(lua_State* L) {
    const int top = lua_gettop(L);
    std::string kept;
    lua_getglobal(L, "oxy");
    if (lua_istable(L, -1)) {
        // Raw: a module table's metatable raises an error for a missing field.
        lua_pushliteral(L, "memory");
        lua_rawget(L, -2);
        try {
            try {
                kept = qm2::serializeLua(L, -1, true);
            } catch (const std::exception&) {
                // A value the encoding cannot hold (nested too deeply, or a
                // function in a list) costs its own entry, not the others.
                if (!lua_istable(L, -1))
                    throw;
                pushWritableEntries(L, lua_gettop(L));
                kept = qm2::serializeLua(L, -1, true);
            }
        } catch (const std::exception& e) {
            // Lost, but not the release of the world.
            engine::log::error(std::string("oxy.memory not kept: ") + e.what());
            kept.clear();
        }
    }
    lua_settop(L, top);
    return kept;
}

}  // namespace lua::core
