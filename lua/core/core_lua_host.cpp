#include "lua/core/core_lua_host.h"

#include <mutex>
#include <utility>

#include "lua/kit/lua_kit.h"

namespace luaUnit {
namespace {

struct HostSlot {
    std::mutex mutex;
    std::shared_ptr<const CoreLuaHost> host = std::make_shared<const CoreLuaHost>();
};

HostSlot& hostSlot() {
    static HostSlot slot;
    return slot;
}

}  // namespace

void setCoreLuaHost(CoreLuaHost host) {
    HostSlot& slot = hostSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.host = std::make_shared<const CoreLuaHost>(std::move(host));
}

std::shared_ptr<const CoreLuaHost> coreLuaHost() {
    HostSlot& slot = hostSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    return slot.host;
}

engine::Color defaultColorFromLua(lua_State* L, int index) {
    if (lua_isinteger(L, index)) {
        const lua_Integer value = lua_tointeger(L, index);
        // Only the 32-bit form is a colour; a wider value would lose its
        // high bits silently.
        if (value >= 0 && value <= 0xFFFFFFFFLL)
            return engine::Color(static_cast<uint32_t>(value));
    } else if (lua_type(L, index) == LUA_TUSERDATA) {
        return *LuaIntf::fetchObject<engine::Color>(L, index, true);
    }
    lua_pushliteral(L, "bad color");
    lua_error(L);
    return {};
}

}  // namespace luaUnit
