// Every script of scripts/ in a main world of its own (a script passes when
// it runs to its end), with the globals
//   http_url(path)     -- the loopback server's address of path
//   frames_until(fn)   -- frames until fn() is true (raises after a limit)
//   serve_stream(kind) -- the address of a stream served on loopback:
//                         "mp3", a tone that halts halfway until the test
//                         ends, or "ogg", an Ogg Vorbis mount
//   stream_connections() -- how often the last served stream was asked for
// and the oxy.network table shared with another binding.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "engine/http/http_request_task.h"
#include "engine/stream/stream_service.h"
#include "lua/kit/raw_api.h"
#include "lua/world/lua_class_registry.h"
#include "tests/engine/sound/fake_sound_system.h"
#include "tests/support/http/loopback_server.h"
#include "tests/engine/stream/stream_fixtures.h"
#include "tests/support/http/main_thread_pump.h"
#include "tests/support/lua_script_test.h"

namespace {

http_test::MainThreadPump* pump = nullptr;
http_test::LoopbackServer* server = nullptr;
std::unique_ptr<stream_test::ChunkedServer> streamServer;

int serveStream(lua_State* L) {
    const std::string kind(LuaIntf::checkText(L, 1));
    if (kind == "mp3") {
        const std::string tone = stream_test::readToneStream(stream_test::kToneStreams[0]);
        streamServer = std::make_unique<stream_test::ChunkedServer>(tone, 1000, 1);
        streamServer->holdAt({tone.size() / 2});
    } else {
        std::string mount;
        while (mount.size() < 64 * 1024)
            mount += stream_test::readOggStream();
        streamServer = std::make_unique<stream_test::ChunkedServer>(mount, 1000, 1, 5);
    }
    const std::string url = streamServer->url();
    lua_pushlstring(L, url.data(), url.size());
    return 1;
}

int streamConnections(lua_State* L) {
    lua_pushinteger(L, streamServer ? streamServer->connections() : 0);
    return 1;
}

int httpUrl(lua_State* L) {
    const std::string url = server->url(std::string(LuaIntf::checkText(L, 1)));
    lua_pushlstring(L, url.data(), url.size());
    return 1;
}

int framesUntil(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const bool met = pump->runUntil([&] {
        engine::StreamService::frameUpdate();
        lua_pushvalue(L, 1);
        lua_call(L, 0, 1);
        const bool holds = lua_toboolean(L, -1);
        lua_pop(L, 1);
        return holds;
    });
    if (!met)
        return luaL_error(L, "frames_until: the condition did not come true");
    return 0;
}

class StreamWorld : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        pump = new http_test::MainThreadPump();
        engine::HttpRequestTask::init();
        server = new http_test::LoopbackServer();
    }
    static void TearDownTestSuite() {
        engine::HttpRequestTask::release();
        delete server;
        delete pump;
    }
    void SetUp() override { engine::StreamService::start({}); }
    void TearDown() override {
        world.reset();
        engine::StreamService::release();
        streamServer.reset();
    }
    std::shared_ptr<luaUnit::LuaContext> makeWorld(unsigned mask = luaUnit::kMainWorldMask) {
        auto made = luaUnit::testing::makeHeadlessWorld(VEK_STREAM_SCRIPTS, mask);
        lua_register(made->state(), "http_url", &httpUrl);
        lua_register(made->state(), "frames_until", &framesUntil);
        lua_register(made->state(), "serve_stream", &serveStream);
        lua_register(made->state(), "stream_connections", &streamConnections);
        return made;
    }

    sound_test::FakeSoundSystem sound;
    std::shared_ptr<luaUnit::LuaContext> world;
};

class StreamScripts : public StreamWorld, public ::testing::WithParamInterface<std::string> {};

TEST_P(StreamScripts, Runs) {
    world = makeWorld();
    try {
        world->runFile("/" + GetParam(), false);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(LuaScripts, StreamScripts,
                         ::testing::ValuesIn(luaUnit::testing::listScripts(VEK_STREAM_SCRIPTS)),
                         luaUnit::testing::scriptCaseName);

TEST_F(StreamWorld, AnOxyNetworkTableMadeBeforeIsKeptAndFilledIn) {
    luaUnit::testing::useTestWorldBindings();
    luaUnit::LuaContext made(true);
    // Another binding's table, in place before this class is built.
    made.runString("oxy = {network = {getClient = 'kept'}}");
    lua_settop(made.state(), 0);
    made.init(luaUnit::kMainWorldMask);
    made.runString("assert(oxy.network.getClient == 'kept' and type(oxy.network.getStreamPlayer) == 'function')");
    lua_settop(made.state(), 0);
}

TEST_F(StreamWorld, AScriptThreadWorldHasNoStreamPlayer) {
    world = makeWorld(luaUnit::kThreadWorldMask);
    world->runString("assert(oxy == nil or oxy.network == nil or oxy.network.getStreamPlayer == nil)");
}

}  // namespace
