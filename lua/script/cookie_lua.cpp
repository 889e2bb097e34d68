#include "lua/script/cookie_lua.h"

#include <optional>
#include <stdexcept>
#include <string>

#include "lua/kit/raw_api.h"
#include "lua/script/lua_serializer.h"
#include "lua/script/lua_support.h"
#include "lua/world/base_lua_class.h"
#include "lua/world/bind_module.h"
#include "script/cookie_store.h"

namespace engine {
namespace {

std::shared_ptr<script::VekCookie> requireStore() {
    std::shared_ptr<script::VekCookie> store = script::VekCookie::instance();
    if (!store)
        throw std::runtime_error("oxy.Cookie: the cookie store has not been created");
    return store;
}

// Extra arguments are ignored.
int luaLoad(lua_State* L) {
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [](lua_State* L) {
        std::string why;
        const std::optional<std::string> read = requireStore()->read(&why);
        if (!read) {
            // Not an empty store: a script that took it for one would save over the file.
            lua_pushnil(L);
            const std::string message = "oxy.Cookie: the cookie file could not be read: " + why;
            lua_pushlstring(L, message.data(), message.size());
            return 2;
        }
        const std::string& payload = *read;
        if (payload.empty())
            lua_newtable(L);
        else
            qm2::unserializeLuaPush(L, payload);
        return 1;
    });
}

// The value is serialised strictly before the file is touched, so an
// unsupported value (or none at all) leaves the stored one as it was. A whole
// number the encoding would round (beyond 2^53) is refused too: a save that
// says true gives back at the next start what it was given.
int luaSave(lua_State* L) {
    return LuaIntf::guardedCall(L, LuaIntf::ErrorAt::CallerPosition, [](lua_State* L) {
        const std::string payload = qm2::serializeLua(L, 1, false, qm2::WholeNumbers::Exact);
        std::string why;
        if (requireStore()->save(payload, &why)) {
            lua_pushboolean(L, 1);
            return 1;
        }
        lua_pushboolean(L, 0);
        const std::string message = "oxy.Cookie: the cookie file could not be written: " + why;
        lua_pushlstring(L, message.data(), message.size());
        return 2;
    });
}

}  // namespace

int openCookieModule(lua_State* L) {
    LuaIntf::LuaRef oxy = luaUnit::bindModule(LuaIntf::LuaRef::globals(L), "oxy");
    LuaIntf::LuaRef cookie = luaUnit::bindModule(oxy, "Cookie");
    cookie.push();
    const int table = lua_gettop(L);
    // Raw sets: the module table's own assignment rules refuse new names.
    lua_pushliteral(L, "load");
    lua_pushcfunction(L, &luaLoad);
    lua_rawset(L, table);
    lua_pushliteral(L, "save");
    lua_pushcfunction(L, &luaSave);
    lua_rawset(L, table);
    return 1;
}

}  // namespace engine

namespace lua::script {

void VekCookieClass::init() {
    engine::openCookieModule(state);
    lua_pop(state, 1);
}

}  // namespace lua::script
