#include "lua/core/oxy_lua.h"

#include <SDL.h>
#include <lua.hpp>
#include <sched.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <variant>

#include "base/logging.h"
#include "base/vek_params.h"
#include "base/version.h"
#include "bundle/res_collector.h"
#include "engine/core/core_state.h"
#include "engine/core/engine_time.h"
#include "engine/platform/core.h"
#include "lua/core/core_lua_host.h"
#include "lua/core/main_thread_only.h"
#include "lua/kit/lua_kit.h"
#include "lua/scene/color_lua.h"
#include "lua/world/bind_module.h"
#include "lua/world/lua_context.h"

namespace lua::core {
namespace {

constexpr int kPlatformSystem = 3;
constexpr const char* kPlatformSystemName = "linux-x64";

void sleepMilliseconds(lua_Integer milliseconds) {
    timespec remaining{static_cast<time_t>(milliseconds / 1000), static_cast<long>((milliseconds % 1000) * 1000000)};
    // A signal cuts nanosleep short; the rest is slept, so that the script
    // waits as long as it asked.
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

int logLua(lua_State* L) {
    std::string text;
    const int count = lua_gettop(L);
    for (int i = 1; i <= count; ++i) {
        const int type = lua_type(L, i);
        if (type != LUA_TSTRING && type != LUA_TNUMBER)
            break;
        // Up to the first zero byte, as the log line is a C text.
        text += lua_tostring(L, i);
    }
    LOG_INFO << text;
    return 0;
}

int getTimeMSLua(lua_State* L) {
    lua_pushinteger(L, lua_Integer(engine::getTimeMS64()));
    return 1;
}

int getParameterLua(lua_State* L) {
    size_t length = 0;
    const char* key = luaL_checklstring(L, 1, &length);
    const std::shared_ptr<base::VekParams> store = base::VekParams::current();
    // One read under the store's lock for the kind and the value, so that a
    // configuration load on another thread cannot change one between them.
    const std::optional<base::VekParams::ScriptValue> value =
        store ? store->scriptValue(std::string_view(key, length)) : std::nullopt;
    // A setting that is not there is nil, one value as from a getter, so
    // that math.tointeger(oxy.getParameter("x")) gives nil, not an error.
    if (!value)
        lua_pushnil(L);
    else if (const std::string* text = std::get_if<std::string>(&*value))
        lua_pushlstring(L, text->data(), text->size());
    else if (const bool* flag = std::get_if<bool>(&*value))
        lua_pushboolean(L, *flag);
    else
        lua_pushnumber(L, lua_Number(std::get<float>(*value)));
    return 1;
}

int getFPSLua(lua_State* L) {
    const auto host = coreLuaHost();
    lua_pushinteger(L, host->fps ? host->fps() : 0);
    return 1;
}

int getDataUrlLua(lua_State* L) {
    const std::string url = bundle::ResCollector::instance().getBaseLocation(false);
    lua_pushlstring(L, url.data(), url.size());
    return 1;
}

int getVersionLua(lua_State* L) {
    int systemType = 1;
    if (const std::shared_ptr<base::VekParams> store = base::VekParams::current())
        systemType = store->getInt("ver_type", 1);
    const std::string deviceName = engine::platform::getDeviceName();

    lua_pushinteger(L, base::kBuildNumber);
    lua_createtable(L, 0, 5);
    lua_pushinteger(L, kPlatformSystem);
    lua_setfield(L, -2, "system");
    lua_pushstring(L, kPlatformSystemName);
    lua_setfield(L, -2, "systemName");
    lua_pushinteger(L, systemType);
    lua_setfield(L, -2, "systemType");
    lua_pushinteger(L, lua_Integer(sizeof(void*) * 8));
    lua_setfield(L, -2, "bits");
    if (!deviceName.empty()) {
        lua_pushlstring(L, deviceName.data(), deviceName.size());
        lua_setfield(L, -2, "deviceName");
    }
    return 2;
}

int isInitFullscreenLua(lua_State* L) {
    const std::shared_ptr<base::VekParams> store = base::VekParams::current();
    lua_pushboolean(L, store && store->isFullScreen());
    lua_pushboolean(L, store && store->isBorderless());
    return 2;
}

int isFullscreenLua(lua_State* L) {
    lua_pushboolean(L, engine::platform::isFullscreen());
    return 1;
}

int toggleFullscreenLua(lua_State* L) {
    const int mode = lua_isnoneornil(L, 1) ? -1 : (lua_toboolean(L, 1) ? 1 : 0);
    // Without the engine's window there is nothing to switch.
    if (!engine::platform::getWindow())
        throw std::runtime_error("toggleFullscreen: not available");
    engine::platform::toggleFullscreen(mode);
    return 0;
}

int setClearColorLua(lua_State* L) {
    // Read as every colour argument of the Lua API is, oxy.Color's included.
    engine::core::setClearColor(lua::scene::colorFromLua(L, 1));
    return 0;
}

int getClearColorLua(lua_State* L) {
    // A value object of the Color binding; without that class in the world
    // the kit raises its unknown-class error.
    LuaIntf::pushValue(L, engine::core::getClearColor());
    return 1;
}

int hasTextLua(lua_State* L) {
    lua_pushinteger(L, SDL_HasClipboardText() ? 1 : 0);
    return 1;
}

int getTextLua(lua_State* L) {
    char* text = SDL_GetClipboardText();
    lua_pushstring(L, text ? text : "");
    SDL_free(text);
    return 1;
}

int setTextLua(lua_State* L) {
    SDL_SetClipboardText(luaL_checkstring(L, 1));
    return 0;
}

}  // namespace

void installOxyCore(luaUnit::LuaContext& context, const LuaIntf::LuaRef& oxy, bool mainThreadWorld) {
    luaUnit::LuaContext* owner = &context;
    oxy.rawsetFunction("sleep", [owner](lua_State* L) -> int {
        // The hook may end a script thread that is asked to stop: it throws,
        // and the script sees a Lua error.
        if (owner->sleepHook)
            owner->sleepHook();
        const lua_Integer milliseconds = lua_isnoneornil(L, 1) ? 0 : luaL_checkinteger(L, 1);
        if (milliseconds <= 0) {
            sched_yield();
        } else if (owner->pause) {
            owner->pause(milliseconds);
            // A stop that ended the pause ends the script here.
            if (owner->sleepHook)
                owner->sleepHook();
        } else {
            sleepMilliseconds(milliseconds);
        }
        return 0;
    });
    oxy.rawsetFunction("log", &logLua);
    oxy.rawsetFunction("getTimeMS", &getTimeMSLua);
    oxy.rawsetFunction("getParameter", &getParameterLua);
    oxy.rawsetFunction("getFPS", &getFPSLua);
    oxy.rawsetFunction("getDataUrl", &getDataUrlLua);
    oxy.rawsetFunction("getVersion", &getVersionLua);
    oxy.rawsetFunction("isInitFullscreen", &isInitFullscreenLua);
    if (!mainThreadWorld)
        return;
    oxy.rawsetFunction("isFullscreen", &mainThreadOnly<isFullscreenLua>);
    oxy.rawsetFunction("toggleFullscreen", &mainThreadOnly<toggleFullscreenLua>);
    oxy.rawsetFunction("setClearColor", &mainThreadOnly<setClearColorLua>);
    oxy.rawsetFunction("getClearColor", &mainThreadOnly<getClearColorLua>);
    // The host hands oxy.memory from world to world; a script that sets it
    // to nil must still be able to set it again.
    LuaIntf::Module(oxy.state(), oxy, nullptr).addAssignableField("memory");
}

void installOxyClipboard(const LuaIntf::LuaRef& oxy, bool mainThreadWorld) {
    LuaIntf::LuaRef clipboard = luaUnit::bindModule(oxy, "clipboard");
    if (!mainThreadWorld)
        return;
    clipboard.rawsetFunction("hasText", &mainThreadOnly<hasTextLua>);
    clipboard.rawsetFunction("getText", &mainThreadOnly<getTextLua>);
    clipboard.rawsetFunction("setText", &mainThreadOnly<setTextLua>);
}

}  // namespace lua::core
