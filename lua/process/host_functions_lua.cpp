// The host functions in oxy: the desktop opener, the quit request, the
// package name, and the two update questions, answered by the installed
// updater (base/update_service.h) or, without one, by no value at all.
#include <string>
#include <string_view>

#include "base/update_service.h"
#include "engine/platform/core.h"
#include "lua/kit/lua_kit.h"
#include "lua/kit/raw_api.h"
#include "lua/process/host_process_lua.h"

namespace lua::process {
namespace {

int osExecute(lua_State* L) {
    engine::platform::osExecute(wholeText(L, 1, "osExecute: the text").c_str());
    return 0;
}

int requestQuit(lua_State*) {
    engine::platform::requestQuit();
    return 0;
}

int getPackage(lua_State* L) {
    const std::string name = engine::platform::getPackage();
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

// True, or no value (not false) when no update is ready or there is no updater.
int appUpdateReady(lua_State* L) {
    const auto updater = base::UpdateService::current();
    if (!updater || !updater->updateReady())
        return 0;
    lua_pushboolean(L, 1);
    return 1;
}

int appTryStartUpdate(lua_State* L) {
    const auto updater = base::UpdateService::current();
    if (!updater)
        return 0;
    const bool started = updater->tryStartUpdate();
    lua_pushboolean(L, started);
    return 1;
}

}  // namespace

void bindHostFunctions(lua_State* L) {
    LuaIntf::LuaBinding(L)
        .beginModule("oxy")
        .addFunction("osExecute", &osExecute)
        .addFunction("requestQuit", &requestQuit)
        .addFunction("getPackage", &getPackage)
        .addFunction("appUpdateReady", &appUpdateReady)
        .addFunction("appTryStartUpdate", &appTryStartUpdate)
        .endModule();
}

}  // namespace lua::process
