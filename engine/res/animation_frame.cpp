#include "engine/res/animation_frame.h"

#include <algorithm>
#include <cmath>

#include "engine/res/res_anim.h"

namespace engine {

namespace {

// Frames are whole pixels of at most 16 bits: truncate towards zero, then
// narrow (wrapping like a 16-bit store) and keep it as a float again. The
// wrap is taken of the float itself (exactly: a float beyond 2^24 is a whole
// number), so that no side is too large to narrow; one that is no finite
// number is no side at all.
float wholeFrameSide(float value) {
    if (!std::isfinite(value))
        return 0;
    const auto wrapped = static_cast<int32_t>(std::fmod(std::trunc(value), 65536.0f));
    return static_cast<float>(static_cast<int16_t>(static_cast<uint16_t>(wrapped & 0xFFFF)));
}

}  // namespace

bool HitTestData::cell(int x, int y) const {
    if (!data || x < 0 || y < 0 || x >= w || y >= h)
        return false;
    const size_t byte = static_cast<size_t>(y) * pitch + static_cast<size_t>(x / 32) * 4 + static_cast<size_t>((x % 32) / 8);
    if (byte >= byteSize())
        return false;
    return (data[byte] >> (x % 8)) & 1;
}

void AnimationFrame::init(ResAnim* resAnim, const Diffuse& diffuse, const RectF& srcRect, const RectF& destRect,
                          const Vector2& frameSize) {
    _resAnim = resAnim;
    _diffuse = diffuse;
    _srcRect = srcRect;
    _destRect = destRect;
    _frameSize = Vector2(wholeFrameSide(frameSize.x), wholeFrameSide(frameSize.y));
}

void AnimationFrame::initCell(ResAnim* resAnim, int column, int row, const Diffuse& diffuse, const RectF& srcRect,
                              const RectF& destRect, const Vector2& frameSize) {
    init(resAnim, diffuse, srcRect, destRect, frameSize);
    setColumn(column);
    setRow(row);
}

void AnimationFrame::flipX() {
    _srcRect.pos.x += _srcRect.size.x;
    _srcRect.size.x = -_srcRect.size.x;
}

void AnimationFrame::flipY() {
    _srcRect.pos.y += _srcRect.size.y;
    _srcRect.size.y = -_srcRect.size.y;
}

AnimationFrame AnimationFrame::getFlipped(bool vertical, bool horizontal) const {
    AnimationFrame copy = *this;
    if (vertical)
        copy.flipY();
    if (horizontal)
        copy.flipX();
    return copy;
}

AnimationFrame AnimationFrame::getClipped(const RectF& clip) const {
    AnimationFrame result = *this;

    float x = std::max(_destRect.getX(), clip.getX());
    float y = std::max(_destRect.getY(), clip.getY());
    float w = std::min(clip.getRight(), _destRect.getRight()) - x;
    float h = std::min(clip.getBottom(), _destRect.getBottom()) - y;
    if (w <= 0 || h <= 0)
        x = y = w = h = 0;

    const NativeTexture* base = _diffuse.base.get();
    const float texW = base ? static_cast<float>(base->getWidth()) : 0.0f;
    const float texH = base ? static_cast<float>(base->getHeight()) : 0.0f;
    // Without texel sizes the source cannot follow the cut; leaving it alone
    // avoids dividing by zero.
    if (texW > 0 && texH > 0) {
        Vector2 scale(1, 1);
        if (_resAnim)
            scale = _resAnim->getScaleFactor();
        // The scale factor is frame pixels per texel: a cut of the
        // destination moves the source by the cut divided by it.
        RectF src;
        src.pos.x = (_srcRect.getX() * texW - (_destRect.getX() - x) / scale.x) / texW;
        src.pos.y = (_srcRect.getY() * texH - (_destRect.getY() - y) / scale.y) / texH;
        src.size.x = (_srcRect.getWidth() * texW - (_destRect.getWidth() - w) / scale.x) / texW;
        src.size.y = (_srcRect.getHeight() * texH - (_destRect.getHeight() - h) / scale.y) / texH;
        result._srcRect = src;
    }

    result._frameSize = clip.size;
    result._destRect = RectF(x - clip.getX(), y - clip.getY(), w, h);
    return result;
}

}  // namespace engine
