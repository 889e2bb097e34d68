// oxy.HttpRequestTask: the constructor, setUrl, setPostData, getResponse and
// the addOn... names of one request; run and the status come from
// oxy.AsyncTask. The transfers run on the HTTP worker, and their progress
// and end reach Lua on the main thread.
#include "lua/tasks/http_request_task_lua.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/config_download.h"
#include "engine/core/log.h"
#include "engine/http/http_request_task.h"
#include "engine/tasks/async_task.h"
#include "engine/tasks/task_event_ids.h"
#include "engine/scene/event_callback.h"
#include "lua/events/event_dispatcher_lua.h"
#include "lua/kit/lua_kit.h"
#include "lua/kit/raw_api.h"
#include "lua/world/lua_context.h"

namespace lua::tasks {
namespace {

using engine::HttpRequestTask;
using engine::intrusive_ptr;

HttpRequestTask* requestArgument(lua_State* L) { return LuaIntf::CppObject::fetch<HttpRequestTask>(L, 1); }

int setPostData(lua_State* L) {
    HttpRequestTask* request = requestArgument(L);
    const std::string_view body = LuaIntf::checkText(L, 2);
    request->setPostData(std::vector<uint8_t>(body.begin(), body.end()));
    lua_settop(L, 1);
    return 1;
}

// The Lua strings of the responses read so far: request userdata (weak
// key) to {generation, size, string}.
const char kResponseStrings = 0;

void pushResponseStrings(lua_State* L) {
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kResponseStrings) == LUA_TTABLE)
        return;
    lua_pop(L, 1);
    lua_createtable(L, 0, 0);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kResponseStrings);
}

// The string of the response kept with the request when nothing arrived
// since it was made (same generation, same size: the same bytes); else a
// string made from a copy of the request's bytes, and kept for the next
// call. Nothing of Lua's runs under the response lock: a Lua string's
// allocation may run a collection, and a finaliser it calls may read the
// same request again (or start it, which empties the response under that
// lock), which would wait for the lock its own thread holds.
int getResponse(lua_State* L) {
    HttpRequestTask* request = requestArgument(L);
    const auto generation = static_cast<lua_Integer>(request->responseGeneration());
    const auto size = static_cast<lua_Integer>(request->responseSize());
    pushResponseStrings(L);
    const int strings = lua_gettop(L);
    lua_pushvalue(L, 1);
    if (lua_rawget(L, strings) == LUA_TTABLE) {
        lua_rawgeti(L, -1, 1);
        lua_rawgeti(L, -2, 2);
        const bool same = lua_tointeger(L, -2) == generation && lua_tointeger(L, -1) == size;
        lua_pop(L, 2);
        if (same) {
            lua_rawgeti(L, -1, 3);
            return 1;
        }
    }
    lua_pop(L, 1);
    lua_createtable(L, 3, 0);
    const int kept = lua_gettop(L);
    std::string bytes;
    request->readResponse([&bytes](std::string_view response) { bytes.assign(response); });
    lua_pushinteger(L, static_cast<lua_Integer>(bytes.size()));
    lua_pushlstring(L, bytes.data(), bytes.size());
    lua_rawseti(L, kept, 3);
    lua_rawseti(L, kept, 2);
    lua_pushinteger(L, generation);
    lua_rawseti(L, kept, 1);
    lua_pushvalue(L, 1);
    lua_pushvalue(L, kept);
    lua_rawset(L, strings);
    lua_rawgeti(L, kept, 3);
    return 1;
}

// The request whose end the event tells, or null: a script may dispatch an
// error event of its own (`dispatchEvent`), which is a plain event.
const HttpRequestTask* requestOf(engine::Event* event) {
    const auto* ended = dynamic_cast<const engine::AsyncTaskEvent*>(event);
    return ended ? dynamic_cast<const HttpRequestTask*>(ended->task) : nullptr;
}

// A failed request's reason and HTTP status (nil when no answer came), for
// the handlers after the event; nil and nil for an event a script made.
std::pair<LuaIntf::LuaRef, LuaIntf::LuaRef> failureDetails(lua_State* L, engine::Event* event) {
    const HttpRequestTask* request = requestOf(event);
    if (!request)
        return {};
    const int status = request->getHttpStatus();
    return {LuaIntf::LuaRef::make(L, request->getFailureReason()),
            status > 0 ? LuaIntf::LuaRef::make(L, static_cast<lua_Integer>(status)) : LuaIntf::LuaRef()};
}

// addOnComplete, addOnError and addOnProgress: handler(data, event) for one
// event type of the request; a failure adds its reason and status.
auto addListenerFor(lua::events::OxyEventDispatcher* listeners, int eventType) {
    return [listeners, eventType](lua_State* L) -> int {
        HttpRequestTask* request = requestArgument(L);
        if (eventType == engine::tasks::ERROR)
            return listeners->setTouchEvent(eventType, request, L, 2, &failureDetails);
        return listeners->setTouchEvent(eventType, request, L, 2);
    };
}

// Every failure a script's request meets is written to the log once, with
// the reason its handlers get; a stop the script asked for is no failure.
void logFailure(engine::Event* event) {
    const HttpRequestTask* request = requestOf(event);
    if (!request || (request->getTransferResult() == 0 && request->getHttpStatus() < 0))
        return;
    engine::log::error(base::httpRxErrorLine(request->getTransferResult(), request->getHttpStatus(),
                                             base::urlForLog(request->getUrl()), request->getFailureReason()));
}

intrusive_ptr<HttpRequestTask> makeRequest() {
    intrusive_ptr<HttpRequestTask> request = HttpRequestTask::create();
    request->setMaxBodyBytes(HttpRequestTaskClass::kMaxResponseBytes);
    request->addEventListener(engine::tasks::ERROR, engine::EventCallback::fromFunction(&logFailure));
    return request;
}

}  // namespace

void HttpRequestTaskClass::init() {
    _listeners = context->findClassAs<lua::events::OxyEventDispatcher>(lua::events::OxyEventDispatcher::className());
    if (!_listeners)
        throw std::logic_error("HttpRequestTask: this world has no event listeners");
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginExtendClass<HttpRequestTask, engine::AsyncTask>("HttpRequestTask")
        .addConstructor(&makeRequest)
        .addChained("setUrl", [](HttpRequestTask* request, const std::string& url) { request->setUrl(url); })
        .addFunction("setPostData", &setPostData)
        .addFunction("getResponse", &getResponse)
        .addFunction("addOnComplete", addListenerFor(_listeners, engine::tasks::COMPLETE))
        .addFunction("addOnError", addListenerFor(_listeners, engine::tasks::ERROR))
        .addFunction("addOnProgress", addListenerFor(_listeners, engine::tasks::PROGRESS))
        .endClass()
        .endModule();
}

}  // namespace lua::tasks
