#pragma once
// Module tables and down-casts as the bindings of every subsystem use them.
#include <lua.hpp>

#include "lua/kit/lua_kit.h"

namespace luaUnit {

// The table stored under `name` in `parent`, or a new module table of the
// kit stored there (module<parent path.name>). A field of another type is
// refused with LuaIntf::LuaException.
inline LuaIntf::LuaRef bindModule(const LuaIntf::LuaRef& parent, const char* name) {
    return LuaIntf::Module::open(parent.state(), parent, name);
}

// The key of the class table of the most derived registered class of
// `object`, starting at `key` (its static type's class table).
inline void* findDowncastClass(lua_State* L, void* object, void* key) {
    return LuaIntf::findDowncastClass(L, object, key);
}

using LuaIntf::registerDowncast;

}  // namespace luaUnit
