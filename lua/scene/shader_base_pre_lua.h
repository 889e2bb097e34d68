#pragma once
// oxy.ShaderBasePre: a custom shader piece with its tweens (an
// engine::ShaderTweens, which owns the piece), under oxy.TweensHolder.
// Actors take one through setShaderBasePre; oxy.ShaderBasePre.TweenUniform
// makes the tweens that move one of its parameters.
#include <string>

#include "lua/world/base_lua_class.h"

namespace lua::scene {

class ShaderBasePreClass : public luaUnit::BaseLuaClass {
public:
    static std::string className() { return "ShaderBasePre"; }
    void init() override;
};

}  // namespace lua::scene
