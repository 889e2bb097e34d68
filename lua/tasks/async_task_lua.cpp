// oxy.AsyncTask: the status constants, run, setStatus, getStatus and busy of
// every engine task; its events are listened to through the names it
// inherits from oxy.EventDispatcher and through its subclasses' addOn names.
#include "lua/tasks/async_task_lua.h"

#include "engine/scene/event_dispatcher.h"
#include "engine/tasks/async_task.h"
#include "lua/kit/lua_kit.h"
#include "lua/kit/raw_api.h"

namespace lua::tasks {
namespace {

using engine::AsyncTask;

AsyncTask* taskArgument(lua_State* L) { return LuaIntf::CppObject::fetch<AsyncTask>(L, 1); }

// A task refuses a second start while its work runs (an HTTP transfer owns
// its handle and its address until it ends); the script hears of it at once
// instead of waiting for an end that belongs to the first start.
int run(lua_State* L) {
    engine::intrusive_ptr<AsyncTask> task(taskArgument(L));
    if (!task->run())
        LuaIntf::raiseText(L, LuaIntf::ErrorAt::CallerPosition, "AsyncTask.run: the task is still running");
    lua_settop(L, 1);
    return 1;
}

// The status is a signed 32-bit value: a wider number is refused rather than
// stored as a different one.
int setStatus(lua_State* L) {
    AsyncTask* task = taskArgument(L);
    task->setStatus(LuaIntf::checkInt(L, 2));
    lua_settop(L, 1);
    return 1;
}

}  // namespace

void AsyncTaskClass::init() {
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginExtendClass<AsyncTask, engine::EventDispatcher>("AsyncTask")
        .addConstant("status_not_started", static_cast<int>(AsyncTask::status_not_started))
        .addConstant("status_inprogress", static_cast<int>(AsyncTask::status_inprogress))
        .addConstant("status_completed", static_cast<int>(AsyncTask::status_completed))
        .addConstant("status_failed", static_cast<int>(AsyncTask::status_failed))
        .addFunction("run", &run)
        .addFunction("setStatus", &setStatus)
        .addFunction("getStatus", [](const AsyncTask* task) { return task->getStatus(); })
        .addFunction("busy", [](const AsyncTask* task) { return task->isBusy(); })
        .endClass()
        .endModule();
}

}  // namespace lua::tasks
