/*
 * Ties a counted life record to a Lua state through a registry slot, and frees it with its last
 * hold.
 */
#include "lua/kit/world_life.h"

namespace LuaIntf {
namespace {

// Only its address is used, as a registry key.
char lifeKey = 0;

}  // namespace

WorldLife* WorldLife::begin(lua_State* L) {
    auto* life = new WorldLife();
    lua_pushlightuserdata(L, life);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &lifeKey);
    return life;
}

WorldLife* WorldLife::of(lua_State* L) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, &lifeKey);
    auto* life = static_cast<WorldLife*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return life;
}

void WorldLife::end() noexcept {
    _open.store(false, std::memory_order_release);
    drop();
}

void WorldLife::drop() noexcept {
    // fetch_sub returns the count before the subtraction.
    if (_holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

}  // namespace LuaIntf
