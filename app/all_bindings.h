#pragma once
// Everything the process's script worlds receive: the registration function
// of every binding library, in layer order, in one list that CMake writes
// from the binding folders that exist (vek_binding_folders in
// cmake/targets.cmake), so that a binding library that lands later joins
// without a change here.
#include "lua/world/lua_class_registry.h"

namespace vek::host {

void registerAllBindings(luaUnit::LuaClassRegistry& registry);

}  // namespace vek::host
