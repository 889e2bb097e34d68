// oxy.thread.setCurrentCo(co) chooses the coroutine (nil or nothing: none);
// oxy.thread.init(co) only checks that it is given one. Anything else is
// refused with Lua's argument error "not thread" and leaves the choice as
// it was.
#include "lua/core/thread_lua.h"

#include <lua.hpp>

#include <stdexcept>

#include "lua/kit/lua_kit.h"
#include "lua/world/lua_context.h"

namespace lua::core {
namespace {

void requireThread(lua_State* L, int index) {
    if (!lua_isthread(L, index))
        luaL_argerror(L, index, "not thread");
}

}  // namespace

void LuaThreadModuleClass::init() {
    luaUnit::LuaContext* world = context;
    if (!world)
        throw std::logic_error("LuaThreadModule: made outside a script world");
    LuaIntf::LuaBinding(state)
        .beginModule("oxy")
        .beginModule("thread")
        .addFunction("setCurrentCo",
                     [world](lua_State* L) -> int {
                         if (!lua_isnoneornil(L, 1))
                             requireThread(L, 1);
                         world->chooseCoroutine(L, 1);
                         return 0;
                     })
        .addFunction("init", [](lua_State* L) -> int {
            requireThread(L, 1);
            return 0;
        });
}

}  // namespace lua::core
