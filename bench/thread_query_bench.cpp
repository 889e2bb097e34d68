// The cost of one script-thread query with a typical payload (a small
// table of a command, numbers, a list and a nested table): the round trip
// from a send to its answer through a real script thread that echoes every
// query (serialise, queue, receive in the thread's world, answer, poll,
// rebuild), and the same work without the thread hop, which is what the
// sending side pays in CPU time.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "lua/core/core_bindings.h"
#include "lua/script/lua_serializer.h"
#include "lua/share/share_bindings.h"
#include "lua/threads/thread_job.h"
#include "lua/threads/thread_registry.h"
#include "lua/threads/threads_bindings.h"
#include "lua/world/lua_class_registry.h"
#include "lua/world/world_bindings.h"

namespace {

constexpr const char* kPayload =
    "return {cmd = 'bet', amount = 100, lines = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "
    "player = {id = 12345, name = 'guest', vip = false}}";

constexpr const char* kEchoScript = R"(
local me = oxy.os.thisThread()
while true do
    local q = me:receive()
    if q then q:setResult(q:getArgument()) else oxy.sleep(0) end
end
)";

void registerOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        luaUnit::LuaClassRegistry& registry = luaUnit::LuaClassRegistry::instance();
        lua::world::registerWorldBindings(registry);
        lua::core::registerCoreBindings(registry);
        lua::share::registerShareBindings(registry);
        lua::threads::registerThreadsBindings(registry);
    });
}

lua_State* stateWithPayload() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_dostring(L, kPayload);
    return L;
}

void BM_QueryRoundTripThroughAScriptThread(benchmark::State& state) {
    registerOnce();
    lua_State* L = stateWithPayload();
    const std::shared_ptr<lua::threads::ThreadJob> job = lua::threads::getOsThread("/bench_echo.lua", [] { return std::string(kEchoScript); });
    for (auto _ : state) {
        const auto query = job->send(qm2::serializeLua(L, 1, false));
        bool failed = false;
        bool busy = true;
        std::string result;
        while (busy && !failed) {
            result = query->getResult(failed, busy);
            if (busy)
                std::this_thread::yield();
        }
        qm2::unserializeLuaPush(L, result);
        lua_pop(L, 1);
    }
    job->stop();
    lua_close(L);
}
BENCHMARK(BM_QueryRoundTripThroughAScriptThread)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_QueryWorkWithoutTheThreadHop(benchmark::State& state) {
    lua_State* L = stateWithPayload();
    for (auto _ : state) {
        lua::threads::ThreadJobQuery query(qm2::serializeLua(L, 1, false));
        qm2::unserializeLuaPush(L, query.getArgument());
        query.setResult(qm2::serializeLua(L, -1, false));
        lua_pop(L, 1);
        bool failed = false;
        bool busy = false;
        qm2::unserializeLuaPush(L, query.getResult(failed, busy));
        lua_pop(L, 1);
    }
    lua_close(L);
}
BENCHMARK(BM_QueryWorkWithoutTheThreadHop)->Unit(benchmark::kMicrosecond);

}  // namespace
