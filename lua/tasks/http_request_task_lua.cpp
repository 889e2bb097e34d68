// oxy.HttpRequestTask: the constructor, setUrl, setPostData, getResponse and
// the addOn... names of one request; run and the status come from
// oxy.AsyncTask. The transfers run on the HTTP worker, and their progress
// and end reach Lua on the main thread.
#include "lua/tasks/http_request_task_lua.h"

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "engine/http/http_request_task.h"
#include "engine/tasks/async_task.h"
#include "engine/tasks/task_event_ids.h"
#include "lua/events/event_dispatcher_lua.h"
#include "lua/kit/lua_kit.h"
#include "lua/kit/raw_api.h"
#include "lua/world/lua_context.h"

namespace lua::tasks {
namespace {

using engine::HttpRequestTask;

HttpRequestTask* requestArgument(lua_State* L) { return LuaIntf::CppObject::fetch<HttpRequestTask>(L, 1); }

int setPostData(lua_State* L) {
    HttpRequestTask* request = requestArgument(L);
    const std::string_view body = LuaIntf::checkText(L, 2);
    request->setPostData(std::vector<uint8_t>(body.begin(), body.end()));
    lua_settop(L, 1);
    return 1;
}

// Copied under the response lock: the worker may be appending right now.
int getResponse(lua_State* L) {
    const std::vector<uint8_t> bytes = requestArgument(L)->copyResponse();
    lua_pushlstring(L, reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return 1;
}

// addOnComplete, addOnError and addOnProgress: handler(data, event) for one
// event type of the request.
auto addListenerFor(lua::events::OxyEventDispatcher* listeners, int eventType) {
    return [listeners, eventType](lua_State* L) -> int {
        HttpRequestTask* request = requestArgument(L);
        return listeners->setTouchEvent(eventType, request, L, 2);
    };
}

}  // namespace

void HttpRequestTaskClass::init() {
    _listeners = context->findClassAs<lua::events::OxyEventDispatcher>(lua::events::OxyEventDispatcher::className());
    if (!_listeners)
        throw std::logic_error("HttpRequestTask: this world has no event listeners");
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginExtendClass<HttpRequestTask, engine::AsyncTask>("HttpRequestTask")
        .addConstructor([] { return HttpRequestTask::create(); })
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
