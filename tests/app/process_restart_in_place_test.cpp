// The restart in place holds the operator's stops across its exec: a
// SIGTERM that comes while the terminal is starting itself again is not
// lost, the restart is given up and the terminal ends with the stop's exit
// code. The test widens the held window by the hook made for it.
#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "tests/app/process_runner.h"
#include "tests/support/http/loopback_server.h"

namespace {

using namespace process_test;

TEST(ProcessRestartInPlace, AStopInsideTheRestartGivesItUpWithTheStopsExitCode) {
    WorkFolder terminal;
    WorkFolder served;
    terminal.write("system/init.lua", "\n");
    terminal.write("system/init_debug.lua", "\n");
    terminal.write("system/main.lua",
                   "return function(name) oxy.log('game world up: ', name) while true do oxy.sleep(20) end end\n");
    served.write("config.html", "main1 = '/game/main'\nbuild = 'debug'\n");
    const uint16_t port = freePort();
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/files/";
    terminal.write("config.local", "data_location = '" + base + "'\nallow_plain_http = true\nconfig_retry_seconds = 1\n");
    Child child(terminal, {}, "quva", {{"QUVA_TEST_HOLD_RESTART_MS", "2000"}});
    ASSERT_TRUE(child.waitForOutput("the configuration's server is away")) << terminal.read("run.out");
    http_test::LoopbackServer server(served.path().string(), port);
    ASSERT_TRUE(server.started());
    // Inside the window: after the release, before the exec.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (terminal.read("run.err").find("the restart in place holds the stops") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_NE(terminal.read("run.err").find("the restart in place holds the stops"), std::string::npos)
        << terminal.read("run.out") << terminal.read("run.err");
    child.signal(SIGTERM);
    const ProcessResult r = child.wait(std::chrono::seconds(60));
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_EQ(countLines(r.err, "the terminal does not start again in place: a stop came first"), 1) << r.err;
    EXPECT_EQ(countLines(r.out, "game world up"), 0) << r.out;
}

}  // namespace
