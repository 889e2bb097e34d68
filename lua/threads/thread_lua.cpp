// Neither class has a constructor: their objects come only from Thread,
// thisThread, send and receive, and each holds its job or query by a shared
// reference. Arguments and results are serialised strictly: a function,
// userdata or thread anywhere in the value, or no value at all, is the
// serialiser's error and nothing is queued or stored.
#include "lua/threads/thread_lua.h"

#include <lua.hpp>

#include <memory>
#include <string>

#include "base/script_paths.h"
#include "lua/kit/lua_kit.h"
#include "lua/script/lua_serializer.h"
#include "lua/threads/thread_job.h"
#include "lua/threads/thread_registry.h"
#include "lua/threads/thread_script.h"

namespace lua::threads {
namespace {

std::string strictBytes(lua_State* L, int index) { return qm2::serializeLua(L, index, false); }

int pushJobOrNothing(lua_State* L, const std::shared_ptr<ThreadJob>& job) {
    if (!job)
        return 0;
    LuaIntf::pushValue(L, job);
    return 1;
}

int pushQueryOrNothing(lua_State* L, const std::shared_ptr<ThreadJobQuery>& query) {
    if (!query)
        return 0;
    LuaIntf::pushValue(L, query);
    return 1;
}

// A thread that cannot start (its script not there or not compiling, no
// room for it) is the caller's error, at the caller's place.
int thread(lua_State* L) {
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [](lua_State* L) {
        const std::string name = LuaIntf::LuaValue<std::string>::get(L, 1);
        // Against the folder of the calling script; "bad path" above the root.
        const std::string path = luaUnit::resolvePath(L, name, true) + ".lua";
        return pushJobOrNothing(L, getOsThread(path, [L, &path] { return compileThreadScript(L, path); }));
    });
}

int thisThread(lua_State* L) { return pushJobOrNothing(L, ThreadJob::current()); }

int receive(lua_State* L) {
    ThreadJob* job = LuaIntf::getSelf<ThreadJob>(L, 1);
    return pushQueryOrNothing(L, job->receive());
}

int getResult(lua_State* L) {
    const ThreadJobQuery* query = LuaIntf::getSelf<const ThreadJobQuery>(L, 1);
    bool failed = false;
    bool busy = false;
    const std::string bytes = query->getResult(failed, busy);
    if (failed || busy)
        return 0;
    qm2::unserializeLuaPush(L, bytes);
    return 1;
}

int getArgument(lua_State* L) {
    const ThreadJobQuery* query = LuaIntf::getSelf<const ThreadJobQuery>(L, 1);
    // A refused query has no argument: the serialiser's read error.
    qm2::unserializeLuaPush(L, query->getArgument());
    return 1;
}

}  // namespace

void OsThreadClass::init() {
    LuaIntf::LuaBinding binding(state);
    LuaIntf::Module oxy = binding.beginModule("oxy");
    LuaIntf::Module os = oxy.beginModule("os");
    os.addFunction("Thread", &thread).addFunction("thisThread", &thisThread);
    os.beginClass<ThreadJob>("ThreadClass")
        .addFunction("send", [](ThreadJob* job, lua_State* L) { return job->send(strictBytes(L, 2)); })
        .addFunction("receive", &receive);
    os.beginClass<ThreadJobQuery>("OsThreadQuery")
        .addFunction("busy", &ThreadJobQuery::busy)
        .addFunction("getResult", &getResult)
        .addFunction("setResult", [](ThreadJobQuery* query, lua_State* L) { query->setResult(strictBytes(L, 2)); })
        .addFunction("getArgument", &getArgument);
}

}  // namespace lua::threads
