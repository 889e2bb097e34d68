#pragma once
// oxy.ResAnim: the scripts' handle on an animation. The constructor obtains
// a bundle image, hit-test mask or described atlas; the methods read sizes
// and frame counts and read or replace frames, so that scripts can also
// fill an atlas animation frame by frame.
#include <lua.hpp>

#include "engine/res/res_anim.h"
#include "lua/world/base_lua_class.h"

namespace lua::res {

class ResAnimClass : public luaUnit::BaseLuaResClass {
public:
    void init() override;

    // The animation for the constructor's arguments at 2 (a name or an
    // oxy.AtlasDesc), 3 (the hit-test flag) and 4 (a scale or oxy.ResProp).
    engine::spResAnim makeResAnim(lua_State* L);

private:
    float _worldScale = 1.0f;
};

}  // namespace lua::res
