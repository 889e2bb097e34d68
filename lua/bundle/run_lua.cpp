// oxy.Run: the main script world posts run requests (oxy.Run(name)(data)),
// reads the pending warning, asks whether a script exists and reads the
// names of the main scripts.
#include "lua/bundle/run_lua.h"

#include <lua.hpp>

#include <memory>
#include <new>
#include <string>

#include "base/build_mode.h"
#include "base/script_paths.h"
#include "base/vek_params.h"
#include "bundle/res_collector.h"
#include "bundle/run_state.h"
#include "lua/kit/raw_api.h"
#include "lua/kit/seal.h"
#include "lua/script/lua_serializer.h"
#include "lua/script/lua_support.h"
#include "lua/world/base_lua_class.h"
#include "lua/world/bind_module.h"
#include "lua/world/lua_context.h"

namespace vek {

// A run request by name; Lua holds it by value. Collected (by the
// collector or by a script calling the finaliser by hand) it lets go of its
// name and is refused from then on.
struct Run {
    std::string name;
    bool alive = true;
};

}  // namespace vek

namespace {

constexpr const char* kRunMeta = "oxy.Run";

int construct(lua_State* L) {
    // Argument 1 is the class table.
    size_t length = 0;
    const char* name = luaL_checklstring(L, 2, &length);
    // Sealed: the run is told by its bytes, not by the registry's metatable,
    // which native code alone must be able to trust.
    LuaIntf::pushSealed<vek::Run>(L, vek::Run{std::string(name, length)});
    luaL_setmetatable(L, kRunMeta);
    return 1;
}

// The run at `index`, once: its finaliser, which a script can call by hand,
// marks it collected.
vek::Run* runAt(lua_State* L, int index) {
    auto* run = LuaIntf::toSealed<vek::Run>(L, index);
    return run && run->alive ? run : nullptr;
}

int collect(lua_State* L) {
    if (vek::Run* run = runAt(L, 1)) {
        run->alive = false;
        std::string().swap(run->name);
    }
    return 0;
}

int post(lua_State* L) {
    vek::Run* run = runAt(L, 1);
    if (!run)
        return luaL_error(L, "%s expected, got %s", kRunMeta, luaL_typename(L, 1));
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [run](lua_State* L) {
        const std::string data = lua_isnoneornil(L, 2) ? std::string() : qm2::serializeLua(L, 2, true);
        vek::RunState& state = vek::RunState::instance();
        state.runData = data;
        state.setMainScriptName(run->name);
        lua_settop(L, 1);
        return 1;
    });
}

int getWarningInfo(lua_State* L) {
    uint8_t type = 0;
    std::string text;
    if (!vek::RunState::instance().getWarning(type, text)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    lua_pushinteger(L, type);
    lua_pushlstring(L, text.data(), text.size());
    return 2;
}

int isScriptExist(lua_State* L) {
    const std::string name = luaL_checkstring(L, 1);
    auto* binding = static_cast<luaUnit::BaseLuaClass*>(lua_touserdata(L, lua_upvalueindex(1)));
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [&](lua_State* L) {
        const std::string path = luaUnit::resolvePath(L, name, true) + ".lua";
        const luaUnit::LuaContext* context = binding ? binding->context : nullptr;
        const bool exists = context && context->moduleLoader && context->moduleLoader(path, path, nullptr);
        lua_pushboolean(L, exists);
        return 1;
    });
}

std::string paramText(const char* name) {
    const std::shared_ptr<base::VekParams> store = base::VekParams::current();
    return store ? store->getString(name, "") : std::string();
}

int getMainScriptName(lua_State* L) {
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [](lua_State* L) {
        std::string name = paramText("main");
        if (base::runsBundle(base::buildMode(base::VekParams::current())))
            name = bundle::ResCollector::instance().getMainScriptName();
        const size_t slash = name.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
        lua_pushlstring(L, name.data(), name.size());
        lua_pushlstring(L, folder.data(), folder.size());
        return 2;
    });
}

int getMainScriptSrvName(lua_State* L) {
    const std::string name = bundle::ResCollector::instance().getMainScriptSrvName();
    if (name.empty())
        return 0;
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

}  // namespace

namespace lua::bundle {

void RunClass::init() {
    lua_State* L = state;
    if (luaL_newmetatable(L, kRunMeta)) {
        lua_pushcfunction(L, &post);
        lua_setfield(L, -2, "__call");
        lua_pushcfunction(L, &collect);
        lua_setfield(L, -2, "__gc");
        lua_pushliteral(L, "oxy.Run");
        lua_setfield(L, -2, "__metatable");
    }
    lua_pop(L, 1);

    LuaIntf::LuaRef oxy = luaUnit::bindModule(LuaIntf::LuaRef::globals(L), "oxy");
    oxy.push();
    const int oxyTable = lua_gettop(L);
    lua_newtable(L);
    const int table = lua_gettop(L);
    lua_pushcfunction(L, &getWarningInfo);
    lua_setfield(L, table, "getWarningInfo");
    lua_pushlightuserdata(L, static_cast<luaUnit::BaseLuaClass*>(this));
    lua_pushcclosure(L, &isScriptExist, 1);
    lua_setfield(L, table, "isScriptExist");
    lua_pushcfunction(L, &getMainScriptName);
    lua_setfield(L, table, "getMainScriptName");
    lua_pushcfunction(L, &getMainScriptSrvName);
    lua_setfield(L, table, "getMainScriptSrvName");
    static const script_lua::Constant constants[] = {
        {"WT_NONE", vek::WT_NONE},         {"WT_INTERNET", vek::WT_INTERNET}, {"WT_RX_DATA", vek::WT_RX_DATA},
        {"WT_WRITE", vek::WT_WRITE},       {"WT_OTHER", vek::WT_OTHER},
    };
    script_lua::setReadOnlyConstants(L, table, "oxy.Run", constants, std::size(constants), &construct);
    lua_pushliteral(L, "Run");
    lua_pushvalue(L, table);
    lua_rawset(L, oxyTable);
    lua_settop(L, oxyTable - 1);
}

}  // namespace lua::bundle
