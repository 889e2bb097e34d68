// The main thread's cost of one back-office reply as scripts see it: the
// client's frame step that takes the arrived reply of a batch of 1, 10 or
// 50 queries made by srv.Client:query, deciphers and decodes it, and runs
// each query's Lua done function on its decoded result, for replies of
// about 1 KB, 64 KB and 1 MB in all. Only that frame step is timed; the
// exchange with the loopback server around it is not.
#include <benchmark/benchmark.h>

#include <lua.hpp>

#include <memory>
#include <string>

#include "engine/http/http_request_task.h"
#include "lua/srv/srv_bindings.h"
#include "lua/world/lua_class_registry.h"
#include "lua/world/lua_context.h"
#include "net/backoffice/client_main.h"
#include "tests/net/backoffice/support/backoffice_test_server.h"
#include "tests/support/http/main_thread_pump.h"

namespace {

void BM_SrvReplyFrame(benchmark::State& state) {
    const int queries = static_cast<int>(state.range(0));
    const int replyBytes = static_cast<int>(state.range(1));
    http_test::MainThreadPump pump;
    engine::HttpRequestTask::init();
    {
        backoffice_test::BackOfficeTestServer server;
        server.onQuery("f", [](const qm2::tree_var_t& query) {
            return backoffice_test::resultWithData(backoffice_test::queryParameter(query));
        });
        vek::ClientMain::Settings settings;
        settings.urlTemplate = server.urlTemplate();
        settings.allowPlainHttp = true;
        auto client = std::make_shared<vek::ClientMain>(settings);
        vek::ClientMain::setInstance(client);
        luaUnit::LuaClassRegistry registry;
        lua::srv::registerSrvBindings(registry);
        {
            luaUnit::LuaContext world(true);
            world.init(luaUnit::kMainWorldMask, registry);
            world.runString("c = srv.getClient() got = 0\n"
                            "function ask(n, size) local par = string.rep('x', size)\n"
                            "  for i = 1, n do c:query(0, 'f', par, function(_, v) got = got + #v end) end end");
            lua_settop(world.state(), 0);
            const std::string call = "ask(" + std::to_string(queries) + ", " + std::to_string(replyBytes / queries) + ")";
            for (auto _ : state) {
                state.PauseTiming();
                world.runString(call);
                lua_settop(world.state(), 0);
                client->update();
                pump.runUntil([&] { return client->exchangeState() == vek::ClientMain::Exchange::Done; });
                state.ResumeTiming();
                client->update();
            }
        }
        vek::ClientMain::setInstance(nullptr);
    }
    engine::HttpRequestTask::release();
    state.counters["reply_bytes"] = replyBytes;
}

BENCHMARK(BM_SrvReplyFrame)
    ->ArgsProduct({{1, 10, 50}, {1 << 10, 64 << 10, 1 << 20}})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
