#pragma once
// oxy.sas in the main and thread worlds: the scripts' SAS frame codec for
// both sides of a link (host polls: unpack_cmd, pack_cmd; machine answers:
// unpack_ans, pack_ans), and the rows of the exception table and the meter
// dictionary. It keeps no state: every call makes its own message objects.
#include "lua/world/base_lua_class.h"

namespace lua::sas {

class LuaSasModuleClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

}  // namespace lua::sas
