#pragma once
// The test bed of the task scripts: the HTTP worker, a plain and a TLS
// loopback server (the TLS one certified by a test authority that the worker
// is set to trust) and a main-thread pump, for a whole suite; and main worlds
// that reach them through three globals:
//
//   http_url(path)      -- the plain server's address of path
//   https_url(path)     -- the TLS server's address of path
//   frames_until(fn)    -- runs frames (the main thread's queue, where the
//                       -- tasks' events are delivered) until fn() is true;
//                       -- raises "frames_until: ..." when the limit passes
//   frames(n)           -- runs n frames
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "lua/world/lua_context.h"
#include "tests/support/http/main_thread_pump.h"

namespace tasks_test {

class TasksWorld : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A main world (or another mask) with the globals above.
    std::shared_ptr<luaUnit::LuaContext> makeWorld(unsigned mask);
    static http_test::MainThreadPump& mainThread();

    std::shared_ptr<luaUnit::LuaContext> world;
};

}  // namespace tasks_test
