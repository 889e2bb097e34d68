#pragma once
// The script utilities in every script world: the card-game package and the
// crypto table as binding classes, and the global utf8 module as a core API
// step (see script_bindings.cpp for their worlds).
#include "lua/world/base_lua_class.h"

namespace luaUnit {
class LuaContext;
}

namespace lua::script {

// The card-game package, reached with require("qm_game").
class LuaQmGameModuleClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

// The global crypto table.
class LuaCryptoModuleClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

// Stores the UTF-8 module as the global utf8, in place of the library's.
void installUtf8(luaUnit::LuaContext& context);

}  // namespace lua::script
