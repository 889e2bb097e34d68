#pragma once
// The tweens of one custom shader piece: a tween holder that owns the piece,
// so that its tweens (TweenUniform) write the piece's parameters. Every actor
// given the holder (Actor::setShaderTweens) draws with its piece and runs its
// tweens from its own update, and the holder lets them advance once per frame
// however many actors share it.
#include "engine/core/object.h"
#include "engine/render/shader_base_pre.h"
#include "engine/scene/tweens_holder.h"

namespace engine {

class ShaderTweens : public TweensHolder {
public:
    // Null makes a new piece (enabled, without source or parameters).
    explicit ShaderTweens(ShaderBasePre* piece = nullptr);
    // Running tweens belong to one holder and the piece to its owners:
    // there is no copying.
    ShaderTweens(const ShaderTweens&) = delete;
    ShaderTweens& operator=(const ShaderTweens&) = delete;

    // Never null.
    ShaderBasePre* piece() const { return _piece.get(); }

    // A tween told to detach its client does nothing to a custom shader: it
    // has no parent to leave.
    void detach() override {}

private:
    intrusive_ptr<ShaderBasePre> _piece;
};

}  // namespace engine
