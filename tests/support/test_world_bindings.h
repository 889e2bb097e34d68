#pragma once
// What the script worlds of a test program receive: lua_world's core API
// entries, the registration functions of the binding libraries the program
// names and its own test classes, in one list that CMake writes for the
// program (vek_test_world_bindings, vek_lua_script_tests in
// cmake/targets.cmake).
#include <memory>

#include "lua/world/lua_class_registry.h"
#include "lua/world/lua_context.h"

namespace luaUnit::testing {

// The program's list; defined by the file that CMake writes.
void registerTestWorldBindings(LuaClassRegistry& registry);

// Fills the process-wide registry from the program's list on the first call;
// everything that makes a world calls it first.
inline void useTestWorldBindings() {
    static const bool filled = (registerTestWorldBindings(LuaClassRegistry::instance()), true);
    (void)filled;
}

// LuaContext::create, once the registry is filled.
inline std::shared_ptr<LuaContext> createWorld(bool openStdLibs, unsigned mask) {
    useTestWorldBindings();
    return LuaContext::create(openStdLibs, mask);
}

}  // namespace luaUnit::testing
