#pragma once
// What the tasks library enters into the main script world: oxy.AsyncTask and
// its subclass oxy.HttpRequestTask.
#include "lua/world/lua_class_registry.h"

namespace lua::tasks {

void registerTasksBindings(luaUnit::LuaClassRegistry& registry);

}  // namespace lua::tasks
