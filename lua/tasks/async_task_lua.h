#pragma once
// oxy.AsyncTask: a script's view of an engine task, the base of the task
// classes; it has no constructor of its own.
#include "lua/world/base_lua_class.h"

namespace lua::tasks {

class AsyncTaskClass : public luaUnit::BaseLuaClass {
public:
    void init() override;
};

}  // namespace lua::tasks
