// Every script of scripts/ in a main world of its own (a script passes when
// it runs to its end), and what one world cannot show: two worlds talking,
// and a world that goes while its server stays.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include <lua.hpp>

#include "base/logging.h"
#include "base/script_stop.h"
#include "epoll_refusal.h"
#include "lua/world/lua_class_registry.h"
#include "net/terminal/client.h"
#include "net/terminal/server.h"
#include "network_world.h"
#include "tests/support/lua_script_test.h"
#include "tests/support/stdout_capture.h"

namespace {

using network_test::NetworkWorld;

class NetworkScripts : public NetworkWorld, public ::testing::WithParamInterface<std::string> {};

TEST_P(NetworkScripts, Runs) {
    auto world = makeWorld();
    try {
        world->runFile("/" + GetParam(), false);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(LuaScripts, NetworkScripts,
                         ::testing::ValuesIn(luaUnit::testing::listScripts(VEK_NETWORK_SCRIPTS)),
                         luaUnit::testing::scriptCaseName);

class NetworkWorlds : public NetworkWorld {};

// What the script cannot see: each failing call of a handler is written to
// the log as a script error, with its traceback.
TEST_F(NetworkWorlds, AFailingHandlerIsLoggedAsAScriptError) {
    test_support::StdoutCapture log;
    makeWorld()->runFile("/handler_errors.lua", false);
    const std::string text = log.text();
    const std::string report = "a broken handler\nstack traceback:\n";
    size_t reports = 0;
    for (size_t at = text.find(report); at != std::string::npos; at = text.find(report, at + 1)) {
        const size_t lineEnd = text.rfind('\n', at);
        if (text.compare(lineEnd == std::string::npos ? 0 : lineEnd + 1, 6, "Error:") == 0)
            ++reports;
    }
    EXPECT_EQ(reports, 2u) << text;
}

// A handler that the operator's stop ends is no script error: one info
// line names the handler, no error, no traceback.
TEST_F(NetworkWorlds, AHandlerEndedByTheStopIsNoScriptError) {
    static const bool logging = (base::logging::setUp(), true);  // the info line's logger
    (void)logging;
    auto world = makeWorld();
    base::script_stop::watch(world->state());
    // The operator's signal, as the handler runs.
    lua_register(world->state(), "operator_stops", [](lua_State*) {
        base::script_stop::request();
        return 0;
    });
    std::string text;
    {
        test_support::StdoutCapture log;
        try {
            world->runString("local port = free_port()\n"
                             "local server = oxy.network.Server('ending', port)\n"
                             "server:addOnRx(function(q)\n"
                             "  operator_stops() while true do end\n"
                             "end)\n"
                             "frames_until(function() return server:started() end)\n"
                             "local client = oxy.network.Client('ending', '127.0.0.1:' .. port)\n"
                             "frames_until(function() return client:connected() end)\n"
                             "local q = client:sendQuery(1)\n"
                             "frames_until(function() return false end)\n");
        } catch (const std::exception&) {
            // The stop ends the script that waits, too.
        }
        base::script_stop::clear();
        text = log.text();
    }
    EXPECT_NE(text.find(";INFO;network handler stop script: [string \"\"]:3 ended by the operator's stop"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Error:"), std::string::npos) << text;
    EXPECT_EQ(text.find("traceback"), std::string::npos) << text;
}

// What the script cannot see of a floor larger than the server's limit: each
// refused client says why as a failed connect, at once and then at most
// every 10 s, and the server counts its refusals under the setting's name.
TEST_F(NetworkWorlds, RefusalsPastTheSessionLimitAreLoggedOnBothSides) {
    test_support::StdoutCapture log;
    const auto began = std::chrono::steady_clock::now();
    makeWorld()->runFile("/session_limit.lua", false);
    const size_t tens =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began).count() / 10;
    vek::int_network::releaseClients();
    vek::int_network::releaseServers();
    const std::string text = log.text();
    const size_t refused = log.count(
        ": refused: the server closed the link at once (no more sessions, or not an allowed peer)\n");
    EXPECT_GE(refused, 3u) << text;
    EXPECT_LE(refused, 3u * (1 + tens)) << text;
    // Its first refusal is told at once, the later ones after 10 s.
    const std::regex first("warning: server 127\\.0\\.0\\.1:[0-9]+ refused 1 connection: "
                           "net_max_sessions \\(2\\) sessions are open\n");
    EXPECT_TRUE(std::regex_search(text, first)) << text;
}

TEST_F(NetworkWorlds, TwoWorldsExchangeValuesAndAServerOutlivesItsWorld) {
    auto serving = makeWorld();
    serving->runString(
        "port = free_port()\n"
        "server = oxy.network.Server('shared', port)\n"
        "server:addOnRx(function(q) local v = q:result(); q:sendResult({echo = v, n = #v.list}) end)\n"
        "frames_until(function() return server:started() end)");
    auto asking = makeWorld();
    lua_State* L = serving->state();
    lua_getglobal(L, "port");
    const lua_Integer port = lua_tointeger(L, -1);
    lua_settop(L, 0);
    asking->runString("port = " + std::to_string(port) +
                      "\n"
                      "client = oxy.network.Client('asker', '127.0.0.1:' .. port)\n"
                      "frames_until(function() return client:connected() end)\n"
                      "local q = client:sendQuery({list = {1, 2, 'three'}, name = 'x'})\n"
                      "frames_until(function() return not q:busy() end)\n"
                      "local r = q:result()\n"
                      "assert(r.n == 3 and r.echo.list[3] == 'three' and r.echo.name == 'x')");
    // The serving world goes: its handlers with it, not its server.
    serving.reset();
    asking->runString(
        "local q = client:sendQuery('nobody answers now')\n"
        "frames_until(function() return not q:busy() end)\n"
        "assert(q:error(), 'no handler answered, so the query timed out')");
    auto again = makeWorld();
    again->runString("port = " + std::to_string(port) +
                     "\n"
                     "server = oxy.network.Server('shared', port)\n"
                     "assert(server:started(), 'still listening')\n"
                     "server:addOnRx(function(q) q:sendResult('new world') end)");
    asking->runString(
        "local q = client:sendQuery('hello again')\n"
        "frames_until(function() return not q:busy() end)\n"
        "assert(q:result() == 'new world')");
}

// With no descriptor for its I/O context a client or server cannot be
// built: the script gets the error, and no empty entry is left under the
// name for the world's teardown to stop, nor for a later call to meet.
TEST_F(NetworkWorlds, ALinkThatCannotBeBuiltLeavesNoEntryUnderItsName) {
    struct Case {
        const char* name;
        const char* make;  // with `port` free
    };
    const Case cases[] = {
        {"client", "oxy.network.Client('unbuilt', '127.0.0.1:' .. port)"},
        {"server", "oxy.network.Server('unbuilt', port)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto world = makeWorld();
        world->runString("port = free_port()");
        {
            network_test::EpollRefusal noneLeft;
            world->runString(std::string("made, failure = pcall(function() return ") + c.make + " end)");
        }
        world->runString(
            "assert(not made, 'nothing could be built')\n"
            "assert(tostring(failure):find('Too many open files', 1, true), tostring(failure))");
        for (const auto& client : vek::int_network::registeredClients())
            EXPECT_NE(client, nullptr);
        for (const auto& server : vek::int_network::registeredServers())
            EXPECT_NE(server, nullptr);
        // What the world's end does; then the same name builds at once.
        vek::int_network::releaseClients();
        vek::int_network::releaseServers();
        world->runString(std::string("made = ") + c.make + "\nassert(made)");
        vek::int_network::releaseClients();
        vek::int_network::releaseServers();
    }
}

}  // namespace
