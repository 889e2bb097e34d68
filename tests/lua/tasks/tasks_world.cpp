/*
 * Holds one pump, one set of certificates and two servers for a whole suite in file-level
 * pointers, because the plain C functions that scripts call as globals carry no state of their
 * own. The suite's set-up fills the pointers, each test checks them before its body runs, and the
 * suite's tear-down deletes and nulls them. Worlds made in between reach them at the moment a
 * script calls a global.
 */
#include "tasks_world.h"

#include <lua.hpp>

#include "engine/http/http_request_task.h"
#include "lua/kit/raw_api.h"
#include "tests/support/http/loopback_server.h"
#include "tests/support/http/main_thread_pump.h"
#include "tests/support/http/test_certificates.h"
#include "tests/support/lua_script_test.h"

namespace tasks_test {
namespace {

http_test::MainThreadPump* pump = nullptr;
http_test::TestCertificates* certificates = nullptr;
http_test::LoopbackServer* plainServer = nullptr;
// Stays null when the certificates could not be made.
http_test::LoopbackServer* tlsServer = nullptr;

int pushUrl(lua_State* L, const http_test::LoopbackServer* server) {
    const std::string url = server->url(std::string(LuaIntf::checkText(L, 1)));
    lua_pushlstring(L, url.data(), url.size());
    return 1;
}

int httpUrl(lua_State* L) { return pushUrl(L, plainServer); }
int httpsUrl(lua_State* L) { return pushUrl(L, tlsServer); }

int framesUntil(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    bool met = false;
    // A listener's error leaves the frame as an exception: it becomes this call's error.
    LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [&](lua_State* L) {
        // The condition stays at stack index 1 and a copy is called at each poll; popping the
        // result keeps the stack level however many polls run.
        met = pump->runUntil([&] {
            lua_pushvalue(L, 1);
            lua_call(L, 0, 1);
            // Lua's truth applies: nil and false keep the frames running, while 0 ends the wait.
            const bool holds = lua_toboolean(L, -1);
            lua_pop(L, 1);
            return holds;
        });
        return 0;
    });
    if (!met)
        return luaL_error(L, "frames_until: the condition did not come true");
    return 0;
}

int frames(lua_State* L) {
    const lua_Integer count = luaL_checkinteger(L, 1);
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [count](lua_State*) {
        // A zero or negative count runs no frame.
        for (lua_Integer i = 0; i < count; ++i)
            pump->frame();
        return 0;
    });
}

}  // namespace

void TasksWorld::SetUpTestSuite() {
    pump = new http_test::MainThreadPump();
    engine::HttpRequestTask::init();
    certificates = new http_test::TestCertificates();
    plainServer = new http_test::LoopbackServer();
    if (certificates->made()) {
        tlsServer = new http_test::LoopbackServer(
            http_test::LoopbackServer::Tls{certificates->serverCertificate(), certificates->serverKey()});
        engine::HttpRequestTask::setCertificateAuthority(certificates->caFile());
    }
}

void TasksWorld::TearDownTestSuite() {
    // Comes first, while the pump and the servers still exist.
    engine::HttpRequestTask::release();
    engine::HttpRequestTask::setCertificateAuthority("");
    delete pump;
    pump = nullptr;
    delete plainServer;
    plainServer = nullptr;
    delete tlsServer;
    tlsServer = nullptr;
    delete certificates;
    certificates = nullptr;
}

void TasksWorld::SetUp() {
    ASSERT_TRUE(certificates->made()) << "openssl could not make the test certificates";
    // The pointer is tested before it is used, since set-up may have made no TLS server.
    ASSERT_TRUE(plainServer->started() && tlsServer && tlsServer->started()) << "a loopback server did not start";
}

// Does nothing if the test already released its world.
void TasksWorld::TearDown() { world.reset(); }

http_test::MainThreadPump& TasksWorld::mainThread() { return *pump; }

std::shared_ptr<luaUnit::LuaContext> TasksWorld::makeWorld(unsigned mask) {
    auto made = luaUnit::testing::makeHeadlessWorld(VEK_TASKS_SCRIPTS, mask);
    lua_State* L = made->state();
    lua_register(L, "http_url", &httpUrl);
    lua_register(L, "https_url", &httpsUrl);
    lua_register(L, "frames_until", &framesUntil);
    lua_register(L, "frames", &frames);
    // Hands the world over with an empty stack.
    lua_settop(L, 0);
    return made;
}

}  // namespace tasks_test
