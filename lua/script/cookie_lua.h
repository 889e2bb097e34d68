#pragma once
// oxy.Cookie: one persistent Lua value per terminal identity, kept in the
// process's cookie store (script/cookie_store.h). The binding class
// VekCookieClass builds it in the main script world only.
//
//   oxy.Cookie.save(value)  -- true, or false and a message with the reason
//                           -- when the file could not be written
//   oxy.Cookie.load()       -- the saved value, a new empty table when none
//                           -- is kept, or nil and a message with the reason
//                           -- when the file is there but holds none
#include <lua.hpp>

#include "lua/world/base_lua_class.h"

namespace engine {

// Registry entry of the binding class.
inline constexpr const char* kCookieClassName = "Cookie";
inline constexpr int kCookieClassMask = 2;

// Opens oxy.Cookie in the globals of L, adds its functions and leaves the
// module table on the stack.
int openCookieModule(lua_State* L);

}  // namespace engine

namespace lua::script {

class VekCookieClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

}  // namespace lua::script
