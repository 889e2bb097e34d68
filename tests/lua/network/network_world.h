#pragma once
// The test bed of the network scripts: a main-thread pump, queries that time
// out after 300 ms, and main worlds with these globals:
//
//   free_port()          -- a loopback port nothing listens on
//   stalled_peer()       -- a loopback port whose listener never accepts: a
//                        -- client's connect completes, and what it writes
//                        -- fills a small receive buffer that nobody reads
//   frames_until(fn [, ms]) -- runs frames (the main thread's queue, where
//                        -- the link's events arrive) until fn() is true;
//                        -- raises "frames_until: ..." when ms (5000) pass
//                        -- first
//   frames_for(ms)       -- runs frames for that long
//   release_servers()    -- lets the registry drop every server, as the
//                        -- host's release does
//   set_query_timeout(ms) -- the query time-out from now on in this test
//   set_max_sessions(n)  -- the servers' session limit from now on in this
//                        -- test (0: none)
// Every test ends with no client or server left.
#include <gtest/gtest.h>

#include <memory>

#include "lua/world/lua_context.h"
#include "tests/support/http/main_thread_pump.h"

namespace network_test {

class NetworkWorld : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<luaUnit::LuaContext> makeWorld();
    http_test::MainThreadPump& mainThread() { return *_pump; }

private:
    std::unique_ptr<http_test::MainThreadPump> _pump;
};

}  // namespace network_test
