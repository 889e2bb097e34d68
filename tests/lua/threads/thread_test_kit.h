#pragma once
// What the script-thread tests add to their worlds and their process: the
// scripts folder as the source of every script world, and `gate`, a native
// call that blocks a script thread until the test opens it.
#include <memory>
#include <string>

#include "lua/world/lua_class_registry.h"

namespace threads_test {

// In script-thread worlds: gate.wait() blocks while the gate is shut;
// gate.waiting() is how many calls are blocked now.
void registerThreadTestKit(luaUnit::LuaClassRegistry& registry);

void shutGate();
void openGate();

// Makes every new script world read its scripts from `root`.
void useScriptFolder(const std::string& root);

}  // namespace threads_test
