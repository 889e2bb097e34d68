#pragma once
// How frame values (oxy.AnimFrame) live in Lua: a copy of the frame and a
// counted reference to the animation it names. The engine's frame keeps its
// animation by a plain pointer (the animation owns its frames); a value that
// scripts keep could outlive the animation, so the value's userdata holds
// it. Every binding that hands a frame to Lua goes through pushAnimFrame.
#include <lua.hpp>

#include "engine/res/animation_frame.h"
#include "engine/res/res_anim.h"
#include "lua/kit/lua_kit.h"

namespace lua::scene {

class AnimFrameValue final : public LuaIntf::CppObject {
public:
    explicit AnimFrameValue(const engine::AnimationFrame& frame)
        : CppObject(nullptr), _frame(frame), _anim(frame.getResAnim()) {
        _object = &_frame;
    }

    engine::AnimationFrame& frame() { return _frame; }
    // Points the frame at the animation and holds it.
    void setResAnim(engine::ResAnim* anim) {
        _anim = anim;
        _frame.setResAnim(anim);
    }

private:
    engine::AnimationFrame _frame;
    engine::spResAnim _anim;
};

// Pushes a new oxy.AnimFrame holding a copy of the frame.
inline void pushAnimFrame(lua_State* L, const engine::AnimationFrame& frame) {
    LuaIntf::pushWrapper<AnimFrameValue>(L, LuaIntf::classKeyOf<engine::AnimationFrame>(), frame);
}

}  // namespace lua::scene
