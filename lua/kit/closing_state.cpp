#include "lua/kit/closing_state.h"

#include <atomic>

namespace LuaIntf {
namespace {

// The states of the process that are closing now (each script thread closes its own).
std::atomic<int> closingStates{0};
char closingKey = 0;

}  // namespace

ClosingState::ClosingState(lua_State* L) {
    lua_pushlightuserdata(L, this);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &closingKey);
    closingStates.fetch_add(1);
}

ClosingState::~ClosingState() {
    closingStates.fetch_sub(1);
    while (!_kept.empty())
        _kept.pop_back();
}

ClosingState* ClosingState::of(lua_State* L) {
    if (closingStates.load(std::memory_order_relaxed) == 0)
        return nullptr;
    lua_rawgetp(L, LUA_REGISTRYINDEX, &closingKey);
    auto* closing = static_cast<ClosingState*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return closing;
}

}  // namespace LuaIntf
