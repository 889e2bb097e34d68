/*
 * Builds the worlds the network tests run in and the C functions their scripts call. SetUp creates
 * the pump and publishes it through a file-level pointer, since a plain lua_CFunction has no way
 * to the fixture. makeWorld then registers the functions in each world it makes, so two worlds of
 * one test share the pump, the stalled listeners and the network settings. TearDown drops the
 * links first, then the listeners and the pump, and puts the settings back to their defaults.
 */
#include "network_world.h"

#include <asio.hpp>
#include <lua.hpp>

#include <memory>
#include <vector>

#include "lua/kit/raw_api.h"
#include "net/terminal/client.h"
#include "net/terminal/network_settings.h"
#include "net/terminal/server.h"
#include "tests/support/lua_script_test.h"

namespace network_test {
namespace {

// Borrowed from the fixture's `_pump` and set only between SetUp and TearDown, so the frame
// functions may run only in that span.
http_test::MainThreadPump* pump = nullptr;

// The listening sockets of stalled_peer, open until the test ends.
struct StalledPeers {
    // Declared before the listeners so that it is destroyed after them: an acceptor needs its
    // context until it is closed.
    asio::io_context context;
    std::vector<asio::ip::tcp::acceptor> listeners;
};
std::unique_ptr<StalledPeers> stalledPeers;

int freePort(lua_State* L) {
    asio::io_context context;
    // Port 0 lets the system choose. The acceptor closes on return, which frees the port for the
    // script's own server.
    asio::ip::tcp::acceptor acceptor(context, {asio::ip::make_address_v4("127.0.0.1"), 0});
    lua_pushinteger(L, acceptor.local_endpoint().port());
    return 1;
}

int stalledPeer(lua_State* L) {
    constexpr int kSmallReceiveBuffer = 4096;
    if (!stalledPeers)
        stalledPeers = std::make_unique<StalledPeers>();
    asio::ip::tcp::acceptor& listener = stalledPeers->listeners.emplace_back(stalledPeers->context);
    // Opened step by step, since the constructor used in freePort would be listening before the
    // buffer size could be set.
    listener.open(asio::ip::tcp::v4());
    // A connection waiting to be accepted takes the listener's buffer size.
    listener.set_option(asio::socket_base::receive_buffer_size(kSmallReceiveBuffer));
    listener.bind({asio::ip::make_address_v4("127.0.0.1"), 0});
    listener.listen();
    lua_pushinteger(L, listener.local_endpoint().port());
    return 1;
}

int framesUntil(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    // Carries the outcome out of the guarded call, so the time-out error is raised only after that
    // call has returned.
    bool met = false;
    LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [&](lua_State* L) {
        met = pump->runUntil(
            [&] {
                // lua_call consumes the function, so each poll calls a copy and pops its result;
                // the stack does not grow however many frames pass. Only nil and false count as
                // not yet true.
                lua_pushvalue(L, 1);
                lua_call(L, 0, 1);
                const bool holds = lua_toboolean(L, -1);
                lua_pop(L, 1);
                return holds;
            },
            std::chrono::milliseconds(luaL_optinteger(L, 2, 5000)));
        return 0;
    });
    if (!met)
        return luaL_error(L, "frames_until: the condition did not come true");
    return 0;
}

int framesFor(lua_State* L) {
    const lua_Integer ms = luaL_checkinteger(L, 1);
    pump->runFor(std::chrono::milliseconds(ms));
    return 0;
}

int releaseServers(lua_State*) {
    vek::int_network::releaseServers();
    return 0;
}

int setQueryTimeout(lua_State* L) {
    // Starts from the current settings, so changing one field keeps the others, such as an earlier
    // set_max_sessions.
    vek::int_network::NetworkSettings settings = vek::int_network::networkSettings();
    settings.queryTimeoutMs = luaL_checkinteger(L, 1);
    vek::int_network::setNetworkSettings(settings);
    return 0;
}

int setMaxSessions(lua_State* L) {
    vek::int_network::NetworkSettings settings = vek::int_network::networkSettings();
    settings.maxSessions = static_cast<size_t>(luaL_checkinteger(L, 1));
    vek::int_network::setNetworkSettings(settings);
    return 0;
}

}  // namespace

void NetworkWorld::SetUp() {
    _pump = std::make_unique<http_test::MainThreadPump>();
    pump = _pump.get();
    vek::int_network::NetworkSettings settings;
    // Well under the 5000 ms that frames_until waits by default, so an unanswered query ends
    // before the wait does.
    settings.queryTimeoutMs = 300;
    vek::int_network::setNetworkSettings(settings);
}

void NetworkWorld::TearDown() {
    vek::int_network::releaseClients();
    vek::int_network::releaseServers();
    stalledPeers.reset();
    _pump.reset();
    pump = nullptr;
    vek::int_network::setNetworkSettings({});
}

// The fixture keeps no copy of the pointer, so a test can drop its world early while the pump and
// the servers stay.
std::shared_ptr<luaUnit::LuaContext> NetworkWorld::makeWorld() {
    auto world = luaUnit::testing::makeHeadlessWorld(VEK_NETWORK_SCRIPTS, luaUnit::kMainWorldMask);
    lua_State* L = world->state();
    lua_register(L, "free_port", &freePort);
    lua_register(L, "stalled_peer", &stalledPeer);
    lua_register(L, "frames_until", &framesUntil);
    lua_register(L, "frames_for", &framesFor);
    lua_register(L, "release_servers", &releaseServers);
    lua_register(L, "set_query_timeout", &setQueryTimeout);
    lua_register(L, "set_max_sessions", &setMaxSessions);
    lua_settop(L, 0);
    return world;
}

}  // namespace network_test
