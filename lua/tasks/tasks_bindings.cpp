/*
 * Registers the task bindings for the main world only; the second name given is the class each
 * binding extends in its init.
 */
#include "lua/tasks/tasks_bindings.h"

#include "lua/tasks/async_task_lua.h"
#include "lua/tasks/http_request_task_lua.h"

namespace lua::tasks {

void registerTasksBindings(luaUnit::LuaClassRegistry& registry) {
    registry.addClass<AsyncTaskClass>("AsyncTask", "EventDispatcher", luaUnit::kMainWorldMask);
    registry.addClass<HttpRequestTaskClass>("HttpRequestTask", "AsyncTask", luaUnit::kMainWorldMask);
}

}  // namespace lua::tasks
