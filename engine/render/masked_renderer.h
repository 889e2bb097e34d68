#pragma once
// A batching renderer whose every draw is multiplied by one channel of a mask
// texture laid over the target by the mask sprite's placement. The uber
// shader's MASK variants do the per-pixel work; this renderer computes what
// they need: the mask on texture unit 2, the mapping from vertex positions
// to mask texture coordinates ("msk") and the rectangle the mask coordinates
// are clamped to ("clip_mask").
#include "engine/core/geometry.h"
#include "engine/render/std_renderer.h"

namespace engine {

class MaskedRenderer : public STDRenderer {
public:
    // source: the mask frame's rectangle in texture coordinates; destination:
    // the mask sprite's local rectangle; transform: the mask sprite's
    // transform to the stage; red: mask by the red channel instead of alpha.
    // A mask that covers no area (zero size, or a transform that collapses
    // it) hides everything drawn through it. Null driver: the process-wide one.
    MaskedRenderer(const spNativeTexture& mask, const RectF& source, const RectF& destination,
                   const AffineTransform& transform, bool red, IVideoDriver* driver = nullptr);
    ~MaskedRenderer() override;

    // msk[0..3], three floats each: a = msk[0]·(1, x, y), b = msk[1]·(1, x, y),
    // then (u, v) = (msk[2]·(1, a, b), msk[3]·(1, a, b)).
    const float* getMaskMapping() const { return _msk; }
    // The clamp rectangle as sent: left, top, right, bottom in texture coordinates.
    const float* getClipMask() const { return _clipMask; }
    const spNativeTexture& getMask() const { return _mask; }

protected:
    void prepareDraw() override;

private:
    spNativeTexture _mask;
    float _clipMask[4] = {};
    float _msk[12] = {};
};

}  // namespace engine
