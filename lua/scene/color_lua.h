#pragma once
// oxy.Color and the one conversion every colour argument of the Lua API goes
// through: nothing or nil (opaque white), a colour name (case-insensitive;
// unknown names are opaque black), an integer 0xRRGGBBAA, or an oxy.Color.
#include <lua.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/color.h"
#include "engine/core/color_names.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/base_lua_class.h"

namespace lua::scene {

// The colour of `value`, converted in the value's own state. Lua errors
// (a float without integer value, a value of another type) are raised in
// that state; the stack is left as found. An empty reference is white.
engine::Color colorFromLua(const LuaIntf::LuaRef& value);
// The same for the value at `index` of L (none and nil give white).
engine::Color colorFromLua(lua_State* L, int index);

// Pushes a copy of the colour as a new oxy.Color.
inline void pushColor(lua_State* L, const engine::Color& color) { LuaIntf::pushValueCopy<engine::Color>(L, color); }

class ColorClass : public luaUnit::BaseLuaClass {
public:
    static std::string className() { return "Color"; }
    void init() override;
};

}  // namespace lua::scene
