// The restart in place (the configuration's server answers again after an
// outage at the start) holds the operator's stops from the run's end to its
// exec: a SIGTERM, SIGHUP or SIGINT that comes while the terminal is
// starting itself again is never lost. One that comes before the exec gives
// the restart up; one that comes during the exec is the new image's stop.
// Either way the terminal ends in order with exit code 0. The moments are
// widened from outside, by a library preloaded into the terminal.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/process_runner.h"
#include "tests/support/http/loopback_server.h"

namespace {

using namespace process_test;

// A terminal whose configuration's server is away at its start, and the
// server that comes back for it.
struct RestartingTerminal {
    explicit RestartingTerminal(const std::map<std::string, std::string>& env) : port(freePort()) {
        terminal.write("system/init.lua", "\n");
        terminal.write("system/init_debug.lua", "\n");
        terminal.write("system/main.lua",
                       "return function(name) oxy.log('game world up: ', name) while true do oxy.sleep(20) end end\n");
        served.write("config.html", "main1 = '/game/main'\nbuild = 'debug'\n");
        const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/files/";
        terminal.write("config.local",
                       "data_location = '" + base + "'\nallow_plain_http = true\nconfig_retry_seconds = 1\n");
        child = std::make_unique<Child>(terminal, std::vector<std::string>{}, "quva", env);
    }
    bool outage() const { return child->waitForOutput("the configuration's server is away"); }
    void serve() { server = std::make_unique<http_test::LoopbackServer>(served.path().string(), port); }
    bool errorShows(const std::string& text) const {
        return waitUntil([&] { return terminal.read("run.err").find(text) != std::string::npos; },
                         std::chrono::seconds(60));
    }

    WorkFolder terminal;
    WorkFolder served;
    uint16_t port;
    std::unique_ptr<Child> child;
    std::unique_ptr<http_test::LoopbackServer> server;
};

const std::map<std::string, std::string> kHeld = {
    {"LD_PRELOAD", RESTART_HOLD_LIBRARY},
    {"RESTART_HOLD_MS", "1500"},
    // The library is no sanitized one and comes first.
    {"ASAN_OPTIONS", "detect_leaks=0:verify_asan_link_order=0"},
};

TEST(ProcessRestartInPlace, EachStopAtEachMomentOfTheRestartEndsTheTerminal) {
    struct Case {
        const char* signalName;
        int signal;
        const char* moment;  // the hold's line on standard error
    };
    const char* ended = "restart hold: the run has ended";
    const char* exec = "restart hold: the exec";
    const std::vector<Case> cases = {
        {"SIGTERM", SIGTERM, ended}, {"SIGHUP", SIGHUP, ended}, {"SIGINT", SIGINT, ended},
        {"SIGTERM", SIGTERM, exec},  {"SIGHUP", SIGHUP, exec},  {"SIGINT", SIGINT, exec},
    };
    // All at once: each waits mostly for its outage and its holds.
    std::vector<std::unique_ptr<RestartingTerminal>> terminals;
    for (size_t i = 0; i < cases.size(); ++i)
        terminals.push_back(std::make_unique<RestartingTerminal>(kHeld));
    for (auto& t : terminals)
        ASSERT_TRUE(t->outage()) << t->terminal.read("run.out");
    for (auto& t : terminals)
        t->serve();
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        RestartingTerminal& t = *terminals[i];
        SCOPED_TRACE(std::string(c.signalName) + " at \"" + c.moment + "\"");
        ASSERT_TRUE(t.errorShows(c.moment)) << t.terminal.read("run.out") << t.terminal.read("run.err");
        t.child->signal(c.signal);
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.signalName) + " at \"" + c.moment + "\"");
        const ProcessResult r = terminals[i]->child->wait(std::chrono::seconds(60));
        ASSERT_FALSE(r.timedOut) << r.out << r.err;
        EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
        if (c.moment == ended) {
            EXPECT_EQ(countLines(r.err, "the terminal does not start again in place: a stop came first"), 1) << r.err;
            EXPECT_EQ(countLines(r.out, "game world up"), 0) << r.out;
        } else {
            // The new image's stop: SIGINT is a quit, which its first frame takes.
            EXPECT_EQ(countLines(r.out, std::string("stopped by the operator (") + c.signalName + ")"), 1) << r.out;
        }
    }
}

// Started again in place through /proc/self/exe, the terminal is still named
// as its program, where `ps -C`, `pgrep -x` and `killall` look for it.
TEST(ProcessRestartInPlace, TheNewImageIsNamedAsTheProgram) {
    RestartingTerminal t({});
    ASSERT_TRUE(t.outage()) << t.terminal.read("run.out");
    t.serve();
    ASSERT_TRUE(t.child->waitForOutput("game world up")) << t.terminal.read("run.out") << t.terminal.read("run.err");
    EXPECT_EQ(readText("/proc/" + std::to_string(t.child->pid()) + "/comm"), "quva\n");
    t.child->signal(SIGTERM);
    const ProcessResult r = t.child->wait();
    ASSERT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

}  // namespace
