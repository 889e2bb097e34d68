#pragma once
// What the script-thread tests add to their worlds and their process: the
// scripts folder as the source of every script world, `gate`, a native
// call that blocks a script thread until the test opens it, and worlds
// whose making runs out of memory.
#include <memory>
#include <string>

#include "lua/world/lua_class_registry.h"

namespace threads_test {

// In script-thread worlds: gate.wait() blocks while the gate is shut;
// gate.waiting() is how many calls are blocked now.
void registerThreadTestKit(luaUnit::LuaClassRegistry& registry);

void shutGate();
void openGate();

// The next `count` script-thread worlds cannot be made: a binding's setup
// in each meets an allocation that finds no memory (std::bad_alloc).
void failWorldsMade(int count);

// Polls until every script thread's body has ended (a bound, not a timing:
// a thread that never ends fails the case after 20 s).
bool allThreadsEnded();

// Sets up the program's logger once for the whole test program, however
// many suites ask, so that each record is written once.
void useProgramLog();

// Makes every new script world read its scripts from `root`.
void useScriptFolder(const std::string& root);

}  // namespace threads_test
