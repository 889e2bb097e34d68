#pragma once
// oxy.RectF, the Lua value class of engine::RectF (x, y, w, h as floats).
// Bound functions returning an engine::RectF hand scripts a copy of it as an
// oxy.RectF; parameters of type engine::RectF (or const engine::RectF&)
// take one.
#include <lua.hpp>

#include <string>

#include "engine/core/geometry.h"
#include "lua/kit/lua_kit.h"
#include "lua/world/base_lua_class.h"

namespace lua::scene {

// Pushes a copy of the rectangle as a new oxy.RectF.
inline void pushRectF(lua_State* L, const engine::RectF& rect) { LuaIntf::pushValueCopy<engine::RectF>(L, rect); }

// The oxy.RectF at `index`, else the kit's fetch error.
inline engine::RectF& rectArgument(lua_State* L, int index) {
    return *LuaIntf::CppObject::fetch<engine::RectF>(L, index);
}

class RectFClass : public luaUnit::BaseLuaClass {
public:
    static std::string className() { return "RectF"; }
    void init() override;
};

}  // namespace lua::scene
