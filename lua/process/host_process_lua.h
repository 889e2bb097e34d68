#pragma once
// oxy.HostProcess (child processes run through the shell) and the host
// functions oxy.osExecute, oxy.requestQuit, oxy.getPackage,
// oxy.appUpdateReady and oxy.appTryStartUpdate; main world only.
#include <string>

#include "lua/world/base_lua_class.h"

namespace lua::process {

class HostProcessClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

// The text at `index`, refused with "<what> holds a zero byte" when it holds one.
std::string wholeText(lua_State* L, int index, const std::string& what);

// The five host functions in oxy (host_functions_lua.cpp).
void bindHostFunctions(lua_State* L);

}  // namespace lua::process
