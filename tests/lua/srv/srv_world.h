#pragma once
// The test bed of the srv scripts: the HTTP worker, the fake back-office
// server and a main-thread pump for a whole suite, a fresh client per case
// (installed as the process's client, with an engine time the case sets),
// and worlds that reach them through globals:
//
//   frames(n)                 -- n frames: the main thread's queue, then the
//                             -- client's per-frame step (as the host runs it)
//   frames_until(fn)          -- frames until fn() is true; raises
//                             -- "frames_until: ..." when the limit passes
//   exchange()                -- frames until one whole exchange is over
//   set_now(ms)               -- the client's engine time
//   serve_echo(func)          -- queries of func answer their par as data
//   serve_nodata(func)        -- queries of func answer without data
//   serve_error(func, code, text)   -- queries of func answer an element error
//   serve_info(func, info)    -- like serve_echo, with the "info" map of the
//                             -- table info (credit, insurance, bank, status,
//                             -- jackpot_win, jackpot_idx)
//   serve_sid(sid)            -- the server's session id in its answers
//   serve_batch_error(code, text)   -- every request: empty result, batch error
//   serve_short(n)            -- every request: echo answers for the first n
//                             -- queries only
//   serve_raw(body, status)   -- every request: these bytes as the reply
//   serve_by_function()       -- back to the per-function answers
//   requests()                -- the requests seen: each {path =, sid =, queries =
//                             -- {{func =, app =, par = bool}, ...}}
//   spin(ms)                  -- keeps the calling thread busy for ms of wall time
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lua/world/lua_context.h"
#include "net/backoffice/client_main.h"
#include "tests/support/http/main_thread_pump.h"

namespace srv_test {

class SrvWorld : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Replaces the case's client by one with this "ping_ms" and reply
    // budget (0: a whole batch is handed out in one frame).
    void makeClient(int32_t pingMs, int64_t replyBudgetUs = 0);
    // A world of the mask with the globals above.
    std::shared_ptr<luaUnit::LuaContext> makeWorld(unsigned mask);
    // Runs a chunk in `world`; "" when it ran to its end, else the error.
    std::string run(const std::string& chunk);
    static http_test::MainThreadPump& mainThread();
public:
    // One frame as frames(1) runs it.
    static void frameForScripts();

    std::shared_ptr<vek::ClientMain> client;
    std::shared_ptr<luaUnit::LuaContext> world;
};

}  // namespace srv_test
