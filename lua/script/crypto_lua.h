#pragma once
// The Lua face of the crypto module: ten functions and five read-only padding
// constants over the byte-string functions of script/crypto.h.
#include <lua.hpp>

namespace crypto {

// The module's functions, for opening into any table.
extern const luaL_Reg kLuaFunctions[];

// Fills the table at `table` with the functions and makes the padding
// constants read-only members of it.
void fillLuaModule(lua_State* L, int table);

// Makes (or reuses) the global table "crypto", fills it and leaves it on the stack.
int openCryptoModule(lua_State* L);

}  // namespace crypto
