// The conversion behind every colour argument of the Lua API.
#include <cstdint>
#include <string_view>

#include "lua/scene/color_lua.h"

namespace lua::scene {
namespace {

// The value at an absolute index. `argumentCheck` chooses between Lua's own
// argument check (a real argument slot) and a plain error (a value taken
// from a reference, whose stack slot means nothing to the script).
engine::Color convertAt(lua_State* L, int index, bool argumentCheck) {
    switch (lua_type(L, index)) {
        case LUA_TNONE:
        case LUA_TNIL:
            return engine::Color::white();
        case LUA_TSTRING: {
            size_t length = 0;
            const char* text = lua_tolstring(L, index, &length);
            uint32_t value = 0;
            // A miss is silent: scripts get black, as for a colour they never named.
            if (!engine::findNamedColor(std::string_view(text, length), &value))
                return engine::Color::black();
            return engine::Color(value);
        }
        case LUA_TNUMBER: {
            lua_Integer number = 0;
            if (argumentCheck) {
                number = luaL_checkinteger(L, index);
            } else {
                int exact = 0;
                number = lua_tointegerx(L, index, &exact);
                if (!exact)
                    luaL_error(L, "number has no integer representation");
            }
            return engine::Color(static_cast<uint32_t>(static_cast<uint64_t>(number)));
        }
        default:
            // A slot counted from the top: a reference's value is no argument.
            return *LuaIntf::CppObject::fetch<engine::Color>(L, argumentCheck ? index : index - lua_gettop(L) - 1,
                                                              true);
    }
}

}  // namespace

engine::Color colorFromLua(lua_State* L, int index) {
    return convertAt(L, lua_absindex(L, index), true);
}

engine::Color colorFromLua(const LuaIntf::LuaRef& value) {
    if (value.isNilOrEmpty())
        return engine::Color::white();
    lua_State* L = value.state();
    value.push();
    const int top = lua_gettop(L);
    // A raised error unwinds past this frame; the stack is reset by Lua then.
    const engine::Color result = convertAt(L, top, false);
    lua_settop(L, top - 1);
    return result;
}

}  // namespace lua::scene
