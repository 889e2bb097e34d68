#pragma once
// The main world's entry: "/system/main.lua" returns the function that the
// host calls once with the main script's name.
#include <string>

namespace luaUnit {
class LuaContext;
}

namespace lua::core {

// Runs "/system/main.lua" in the world and calls the function it returns
// with `name`, under the traceback handler. A failure of either is thrown
// (LuaIntf::LuaException with the traceback for the call); the stack is
// left as it was found.
void callMainEntry(luaUnit::LuaContext& world, const std::string& name);

}  // namespace lua::core
