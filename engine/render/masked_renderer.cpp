/*
 * Inverts the mask sprite's placement once, in the constructor, and hands the result to the shader
 * when a draw is prepared. The constructor turns three transformed corners into the
 * position-to-mask mapping, swaps in a transparent texture if that mapping isn't finite, and
 * derives the clamp rectangle from the texture finally chosen. prepareDraw then sends the stored
 * values on top of the base renderer's state.
 */
#include "engine/render/masked_renderer.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/render/uber_shader_program.h"
#include "engine/render/video_driver.h"

namespace engine {

MaskedRenderer::MaskedRenderer(const spNativeTexture& mask, const RectF& source, const RectF& destination,
                               const AffineTransform& transform, bool red, IVideoDriver* driver)
    : STDRenderer(driver), _mask(mask) {
    const Vector2 p0 = transform.transform(Vector2(destination.getX(), destination.getY()));
    const Vector2 p1 = transform.transform(Vector2(destination.getRight(), destination.getY()));
    const Vector2 p2 = transform.transform(Vector2(destination.getX(), destination.getBottom()));
    const float dx1 = p1.x - p0.x, dy1 = p1.y - p0.y;
    const float dx2 = p2.x - p0.x, dy2 = p2.y - p0.y;
    const float det = dx1 * dy2 - dy1 * dx2;

    const float u = source.getLeft(), v = source.getTop();
    const float sw = source.getRight() - source.getLeft();
    const float sh = source.getBottom() - source.getTop();
    // The first two rows invert the placement. With corners (10, 20), (110, 20) and (10, 70), det
    // is 5000 and the first row is -0.1, 0.01, 0, so x = 60 gives a = 0.5, the middle of the mask.
    const float mapping[12] = {
        (p0.y * dx2 - p0.x * dy2) / det, dy2 / det, -dx2 / det,
        (p0.x * dy1 - p0.y * dx1) / det, -dy1 / det, dx1 / det,
        u, sw, 0,
        v, 0, sh,
    };
    // A det that is tiny but not zero can still overflow the divisions, so the values are tested
    // too.
    bool finite = det != 0.0f;
    for (float value : mapping)
        finite = finite && std::isfinite(value);
    if (finite) {
        for (int i = 0; i < 12; ++i)
            _msk[i] = mapping[i];
    } else {
        // The shader would compute with infinities and NaNs. A mask without
        // area shows nothing, so the transparent texture masks everything.
        log::warning("masked renderer: the mask covers no area; its content is hidden");
        _mask = STDRenderer::invisible;
    }

    // Read after the possible swap, so the texel size belongs to the texture that will be bound.
    const int tw = _mask ? _mask->getWidth() : 0;
    const int th = _mask ? _mask->getHeight() : 0;
    const float texelX = tw > 0 ? 1.0f / float(tw) : 0.0f;
    const float texelY = th > 0 ? 1.0f / float(th) : 0.0f;
    // The rectangle grows by one texel on each side: a full 64-pixel-wide mask is clamped to -1/64
    // and 1 + 1/64.
    const float x = u - texelX, y = v - texelY;
    const float w = sw + 2 * texelX, h = sh + 2 * texelY;
    _clipMask[0] = x;
    _clipMask[1] = y;
    _clipMask[2] = x + w;
    _clipMask[3] = y + h;

    _shaderFlags |= UberShaderProgram::MASK;
    if (red)
        _shaderFlags |= UberShaderProgram::MASK_R_CHANNEL;
}

MaskedRenderer::~MaskedRenderer() { _mask = nullptr; }

void MaskedRenderer::prepareDraw() {
    STDRenderer::prepareDraw();
    if (!_driver)
        return;
    _driver->setTexture(2, _mask);
    _driver->setUniformVec4("clip_mask", _clipMask, 1);
    _driver->setUniformVec3("msk", _msk, 4);
}

}  // namespace engine
