/*
 * Gives Lua scripts C functions that drive a back-office client and script the fake server's
 * answers. The functions reach the pump, the server and the engine time through file-level
 * variables: the suite set-up creates the first two, and each new client puts the time back to 0.
 * Requests leave in the client's update and their replies come in while the pump runs, so a script
 * sees a result only after frames have been run. The fixture must have made its client before a
 * script queries, and it drops the world before that client.
 */
#include "srv_world.h"

#include <lua.hpp>

#include <chrono>
#include <optional>
#include <vector>

#include "engine/http/http_request_task.h"
#include "lua/kit/raw_api.h"
#include "script/tree_var.h"
#include "tests/net/backoffice/support/backoffice_test_server.h"
#include "tests/support/lua_script_test.h"

namespace srv_test {
namespace {

using backoffice_test::BackOfficeTestServer;

http_test::MainThreadPump* pump = nullptr;
BackOfficeTestServer* server = nullptr;
// The client's clock reads this variable on each call, so a new value counts from the next reading
// on, without making the client again.
int32_t engineNow = 0;

// The copy owns its bytes, so a handler can keep the text after the Lua stack that held it is
// gone.
std::string textArgument(lua_State* L, int index) { return std::string(LuaIntf::checkText(L, index)); }

qm2::tree_var_t echoOf(const qm2::tree_var_t& query) {
    return backoffice_test::resultWithData(backoffice_test::queryParameter(query));
}

// Null both for a value that is no map and for a missing key. The pointer leads into the map and
// holds only as long as the map does.
const qm2::tree_var_t* keyOf(const qm2::tree_var_t& map, const char* name) {
    return map.isMap() ? map.find(std::string(name)) : nullptr;
}

// Runs body(); a C++ exception from the frames becomes the caller's Lua error.
template <class Body>
int guarded(lua_State* L, Body body) {
    // The 0 is the number of Lua results: body() hands its outcome back through captured variables
    // instead.
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [&](lua_State*) {
        body();
        return 0;
    });
}

int frames(lua_State* L) {
    const lua_Integer count = luaL_checkinteger(L, 1);
    return guarded(L, [count] {
        for (lua_Integer i = 0; i < count; ++i)
            SrvWorld::frameForScripts();
    });
}

// The index must be absolute, since pushing the copy shifts relative ones. The call is
// unprotected: an error raised by the function, such as a failed assert, ends the wait instead of
// counting as false.
bool untilTrue(lua_State* L, int function) {
    return pump->runUntil([&] {
        if (const auto c = vek::ClientMain::instance())
            c->update();
        lua_pushvalue(L, function);
        lua_call(L, 0, 1);
        const bool holds = lua_toboolean(L, -1);
        // Without this pop the stack would grow by one value with each frame waited.
        lua_pop(L, 1);
        return holds;
    });
}

int framesUntil(lua_State* L) {
    luaL_checktype(L, 1, LUA_TFUNCTION);
    bool met = false;
    guarded(L, [&] { met = untilTrue(L, 1); });
    // Raised only here, after the guarded call has returned, when no C++ object with a destructor
    // is left in this function for the Lua error to jump over.
    if (!met)
        return luaL_error(L, "frames_until: the condition did not come true");
    return 0;
}

// The first update sends what is due, the pump then runs until the reply is in, and the second
// update hands out results. With a ping of 500, a query made at 1000 goes out at 1500, while at
// 1499 this would raise "nothing was sent". Under a reply budget the one closing update may leave
// part of the batch for later frames.
int exchange(lua_State* L) {
    bool sent = false;
    bool answered = false;
    guarded(L, [&] {
        const auto c = vek::ClientMain::instance();
        c->update();
        sent = c->exchangeState() == vek::ClientMain::Exchange::Sent;
        if (!sent)
            return;
        answered = pump->runUntil([&] { return c->exchangeState() == vek::ClientMain::Exchange::Done; });
        c->update();
    });
    if (!sent)
        return luaL_error(L, "exchange: nothing was sent");
    if (!answered)
        return luaL_error(L, "exchange: no reply came");
    return 0;
}

int setNow(lua_State* L) {
    engineNow = static_cast<int32_t>(luaL_checkinteger(L, 1));
    return 0;
}

int serveEcho(lua_State* L) {
    server->onQuery(textArgument(L, 1), echoOf);
    return 0;
}

int serveNoData(lua_State* L) {
    server->onQuery(textArgument(L, 1), [](const qm2::tree_var_t&) { return qm2::tree_var_t(qm2::makeMap()); });
    return 0;
}

int serveError(lua_State* L) {
    const int32_t code = static_cast<int32_t>(luaL_checkinteger(L, 2));
    const std::string text = textArgument(L, 3);
    // The handler runs when a request comes in, after this call has returned, so it captures
    // copies of code and text.
    server->onQuery(textArgument(L, 1),
                    [code, text](const qm2::tree_var_t&) { return backoffice_test::resultWithError(code, text); });
    return 0;
}

int serveInfo(lua_State* L) {
    luaL_checktype(L, 2, LUA_TTABLE);
    qm2::tree_var_t info(qm2::makeMap());
    for (const char* name : {"credit", "insurance", "bank", "status", "jackpot_win", "jackpot_idx"}) {
        // Only real numbers are taken: {credit = 500, bank = "7"} gives an info map with credit
        // alone. The pop is needed either way, as a missing field pushes nil.
        if (lua_getfield(L, 2, name) == LUA_TNUMBER)
            info[std::string(name)] = static_cast<int64_t>(lua_tointeger(L, -1));
        lua_pop(L, 1);
    }
    server->onQuery(textArgument(L, 1), [info](const qm2::tree_var_t& query) {
        qm2::tree_var_t element = echoOf(query);
        element["info"] = info;
        return element;
    });
    return 0;
}

int serveSid(lua_State* L) {
    server->setSid(textArgument(L, 1));
    return 0;
}

BackOfficeTestServer::Answer replyWith(const std::string& sid, const qm2::tree_var_t& result) {
    BackOfficeTestServer::Answer answer;
    answer.reply = qm2::tree_var_t(qm2::makeMap());
    answer.reply["sid"] = sid;
    answer.reply["result"] = result;
    return answer;
}

// Answers whole requests, so the answers set per function stay unused until serve_by_function is
// called. The reply repeats the request's sid, or "" if it has none.
int serveBatchError(lua_State* L) {
    const int32_t code = static_cast<int32_t>(luaL_checkinteger(L, 1));
    const std::string text = textArgument(L, 2);
    server->onRequest([code, text](const qm2::tree_var_t& request) {
        const qm2::tree_var_t* sid = keyOf(request, "sid");
        BackOfficeTestServer::Answer answer = replyWith(sid ? sid->asString() : "", qm2::tree_var_t(qm2::makeVector()));
        // Builds an element error just to take its "error" entry, which here goes at the top of
        // the reply, beside the empty result.
        answer.reply["error"] = backoffice_test::resultWithError(code, text)["error"];
        return answer;
    });
    return 0;
}

int serveShort(lua_State* L) {
    const size_t count = static_cast<size_t>(luaL_checkinteger(L, 1));
    server->onRequest([count](const qm2::tree_var_t& request) {
        qm2::tree_var_t results(qm2::makeVector());
        const qm2::TreeVarVector& queries = keyOf(request, "query")->vector();
        // With n = 1 and three queries the reply holds one result; an n beyond the batch answers
        // all of it.
        for (size_t i = 0; i < queries.size() && i < count; ++i)
            results.push_back(echoOf(queries[i]));
        const qm2::tree_var_t* sid = keyOf(request, "sid");
        return replyWith(sid ? sid->asString() : "", results);
    });
    return 0;
}

int serveRaw(lua_State* L) {
    const std::string body = textArgument(L, 1);
    const int status = static_cast<int>(luaL_optinteger(L, 2, 200));
    server->onRequest([body, status](const qm2::tree_var_t&) {
        BackOfficeTestServer::Answer answer;
        answer.rawBody = body;
        answer.httpStatus = status;
        return answer;
    });
    return 0;
}

int spin(lua_State* L) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(luaL_checkinteger(L, 1));
    // Burns real time on the calling thread, unlike set_now, so a done function can outlast the
    // client's reply budget.
    while (std::chrono::steady_clock::now() < until) {
    }
    return 0;
}

int serveByFunction(lua_State*) {
    // Takes away only the whole-request handler.
    server->onRequest(nullptr);
    return 0;
}

int requests(lua_State* L) {
    const std::vector<qm2::tree_var_t> seen = server->requests();
    const std::vector<std::string> paths = server->paths();
    lua_createtable(L, static_cast<int>(seen.size()), 0);
    for (size_t i = 0; i < seen.size(); ++i) {
        lua_createtable(L, 0, 3);
        // Paths and requests are fetched by two separate calls, so the lists may differ in length;
        // an entry without a path goes without the field.
        if (i < paths.size()) {
            lua_pushlstring(L, paths[i].data(), paths[i].size());
            lua_setfield(L, -2, "path");
        }
        if (const qm2::tree_var_t* sid = keyOf(seen[i], "sid")) {
            const std::string text = sid->asString();
            lua_pushlstring(L, text.data(), text.size());
            lua_setfield(L, -2, "sid");
        }
        // Made even for a request without "query", so a script can take #r.queries unchecked.
        lua_newtable(L);
        if (const qm2::tree_var_t* queries = keyOf(seen[i], "query")) {
            lua_Integer n = 0;
            for (const qm2::tree_var_t& query : queries->vector()) {
                lua_createtable(L, 0, 3);
                const std::string func = keyOf(query, "func")->asString();
                lua_pushlstring(L, func.data(), func.size());
                lua_setfield(L, -2, "func");
                if (const qm2::tree_var_t* app = keyOf(query, "app")) {
                    lua_pushinteger(L, app->asInteger());
                    lua_setfield(L, -2, "app");
                }
                // Tells only whether the key is there, not its value.
                lua_pushboolean(L, keyOf(query, "par") != nullptr);
                lua_setfield(L, -2, "par");
                lua_rawseti(L, -2, ++n);
            }
        }
        lua_setfield(L, -2, "queries");
        lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
    }
    return 1;
}

}  // namespace

void SrvWorld::SetUpTestSuite() {
    // Runs once for each test suite built on this fixture, so the tear-down must leave nothing
    // behind. The HTTP worker starts after the pump exists and is released before pump and server
    // are deleted.
    pump = new http_test::MainThreadPump();
    engine::HttpRequestTask::init();
    server = new BackOfficeTestServer();
}

void SrvWorld::TearDownTestSuite() {
    engine::HttpRequestTask::release();
    delete pump;
    pump = nullptr;
    delete server;
    server = nullptr;
}

void SrvWorld::SetUp() {
    // A failure here leaves the case without a client; the test body is then skipped but TearDown
    // still runs, which is why it checks the pointer.
    ASSERT_TRUE(server->started()) << "the back-office test server did not start";
    server->reset();
    makeClient(0);
}

void SrvWorld::makeClient(int32_t pingMs, int64_t replyBudgetUs) {
    engineNow = 0;
    vek::ClientMain::Settings settings;
    settings.pingMs = pingMs;
    settings.replyBudgetUs = replyBudgetUs;
    settings.urlTemplate = server->urlTemplate();
    settings.allowPlainHttp = true;  // the fake server speaks plain http
    settings.engineTime = [] { return engineNow; };
    client = std::make_shared<vek::ClientMain>(std::move(settings));
    // The fixture and the process-wide instance must name the same client: scripts and frames use
    // the instance, TearDown waits on the member.
    vek::ClientMain::setInstance(client);
}

void SrvWorld::TearDown() {
    // The world goes first, while the client its queries belong to is still installed.
    world.reset();
    // A transfer still running must end before the next case.
    if (client && client->exchangeState() == vek::ClientMain::Exchange::Sent)
        pump->runUntil([&] { return client->exchangeState() != vek::ClientMain::Exchange::Sent; });
    vek::ClientMain::setInstance(nullptr);
    client.reset();
}

http_test::MainThreadPump& SrvWorld::mainThread() { return *pump; }

void SrvWorld::frameForScripts() {
    pump->frame();
    // Comes after the pump's frame, so the client's step already sees what that frame's
    // main-thread work brought in.
    if (const auto c = vek::ClientMain::instance())
        c->update();
}

std::shared_ptr<luaUnit::LuaContext> SrvWorld::makeWorld(unsigned mask) {
    auto made = luaUnit::testing::makeHeadlessWorld(VEK_SRV_SCRIPTS, mask);
    lua_State* L = made->state();
    const luaL_Reg globals[] = {
        {"frames", &frames},
        {"frames_until", &framesUntil},
        {"exchange", &exchange},
        {"set_now", &setNow},
        {"serve_echo", &serveEcho},
        {"serve_nodata", &serveNoData},
        {"serve_error", &serveError},
        {"serve_info", &serveInfo},
        {"serve_sid", &serveSid},
        {"serve_batch_error", &serveBatchError},
        {"serve_short", &serveShort},
        {"serve_raw", &serveRaw},
        {"serve_by_function", &serveByFunction},
        {"requests", &requests},
        {"spin", &spin},
    };
    for (const luaL_Reg& entry : globals)
        lua_register(L, entry.name, entry.func);
    // Registering leaves the stack as it was; this clears what making the world may have left on
    // it.
    lua_settop(L, 0);
    return made;
}

// Needs `world` to be set. The stack is emptied on both paths, so neither a chunk's results nor
// the remains of an error reach the next run.
std::string SrvWorld::run(const std::string& chunk) {
    try {
        world->runString(chunk);
        lua_settop(world->state(), 0);
        return "";
    } catch (const std::exception& e) {
        lua_settop(world->state(), 0);
        return e.what();
    }
}

}  // namespace srv_test
