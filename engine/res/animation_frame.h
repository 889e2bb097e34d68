#pragma once
// One drawable picture: a rectangle of a texture (or of a colour texture and
// a separate alpha texture), where that rectangle lands inside the picture's
// own frame, the frame's size, and optionally a 1-bit hit-test mask.
// Animations hold their frames as a grid; sprites show one at a time.
// Frames are plain values: copied freely, the texture references counted.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "engine/core/geometry.h"
#include "engine/render/native_texture.h"

namespace engine {

class ResAnim;

// Hit-test masks hold one bit per kHitTestScale x kHitTestScale block of
// frame pixels; the mask builder and every reader use the same value.
inline constexpr int kHitTestScale = 4;

// A view of a hit-test mask: w x h cells, rows of little-endian 32-bit words
// `pitch` bytes apart, cell (x, y) being bit (x mod 32) of word x / 32 of row
// y. The bytes belong to the atlas that made the frame.
struct HitTestData {
    const uint8_t* data = nullptr;
    int16_t w = 0;
    int16_t h = 0;
    uint8_t pitch = 0;

    bool empty() const { return data == nullptr; }
    // Whether the cell's bit is set; cells outside the mask (and an empty
    // mask) read as clear, so a reader never touches bytes past the mask.
    bool cell(int x, int y) const;
    // The bytes the view spans (h rows of pitch bytes), in size_t so that
    // callers can check it against the buffer before attaching the view.
    size_t byteSize() const { return static_cast<size_t>(h > 0 ? h : 0) * pitch; }
    // Whether a pitch can hold a row of w cells.
    bool pitchFits() const { return w >= 0 && h >= 0 && static_cast<size_t>(pitch) * 8 >= static_cast<size_t>(w); }
};

// The colour texture, the separate alpha texture and whether colour is
// premultiplied by alpha; they travel together into the renderer.
struct Diffuse {
    spNativeTexture base;
    spNativeTexture alpha;
    bool premultiplied = true;

    Diffuse() = default;
    Diffuse(spNativeTexture base_, spNativeTexture alpha_ = nullptr, bool premultiplied_ = true)
        : base(std::move(base_)), alpha(std::move(alpha_)), premultiplied(premultiplied_) {}
};

class AnimationFrame {
public:
    AnimationFrame() = default;

    // Sets the animation, the textures, the rectangles and the frame size.
    // Each component of the frame size is truncated towards zero and
    // narrowed to 16 bits, as frames are whole pixels; column, row and hit
    // test stay as they are.
    void init(ResAnim* resAnim, const Diffuse& diffuse, const RectF& srcRect, const RectF& destRect,
              const Vector2& frameSize);
    // As init, and also places the frame at (column, row) of its animation's grid.
    void initCell(ResAnim* resAnim, int column, int row, const Diffuse& diffuse, const RectF& srcRect,
                  const RectF& destRect, const Vector2& frameSize);

    // Mirror the source rectangle in place (a negative size means mirrored).
    void flipX();
    void flipY();
    // A copy mirrored vertically and/or horizontally; the destination stays.
    AnimationFrame getFlipped(bool vertical, bool horizontal) const;
    // A copy cut to the clip rectangle (frame pixels), with the frame size
    // of the clip and the destination relative to the clip's corner. A frame
    // without a base texture has no texel size to cut by: its source
    // rectangle is left as it is.
    AnimationFrame getClipped(const RectF& clip) const;

    float getW() const { return _frameSize.x; }
    float getH() const { return _frameSize.y; }
    const Vector2& getSize() const { return _frameSize; }
    int getColumn() const { return _column; }
    int getRow() const { return _row; }
    const RectF& getSrcRect() const { return _srcRect; }
    const RectF& getDestRect() const { return _destRect; }
    ResAnim* getResAnim() const { return _resAnim; }
    const Diffuse& getDiffuse() const { return _diffuse; }
    const spNativeTexture& getBaseTexture() const { return _diffuse.base; }
    const spNativeTexture& getAlphaTexture() const { return _diffuse.alpha; }
    bool isPremultiplied() const { return _diffuse.premultiplied; }
    const HitTestData& getHitTestData() const { return _hitTest; }

    // These store the value unchanged.
    void setSize(const Vector2& size) { _frameSize = size; }
    void setSize(float w, float h) { _frameSize = Vector2(w, h); }
    void setColumn(int column) { _column = static_cast<int16_t>(column); }
    void setRow(int row) { _row = static_cast<int16_t>(row); }
    void setSrcRect(const RectF& rect) { _srcRect = rect; }
    void setDestRect(const RectF& rect) { _destRect = rect; }
    void setResAnim(ResAnim* resAnim) { _resAnim = resAnim; }
    void setDiffuse(const Diffuse& diffuse) { _diffuse = diffuse; }
    void setHitTestData(const HitTestData& data) { _hitTest = data; }

private:
    Diffuse _diffuse;
    RectF _srcRect{0, 0, 1, 1};
    RectF _destRect{0, 0, 1, 1};
    Vector2 _frameSize{0, 0};
    ResAnim* _resAnim = nullptr;  // not counted; used for the scale factor
    int16_t _row = 0;
    int16_t _column = 0;
    HitTestData _hitTest;
};

}  // namespace engine
