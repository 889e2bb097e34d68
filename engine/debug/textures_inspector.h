#pragma once
// A snapshot of every live GPU texture as a scrollable grid of cells under
// a line with their number and estimated video memory. Each cell shows the
// texture fitted into 256 x 256 over a checkerboard, with a pulsing label
// of its name, pixel format, size and object id; the cells hold their
// textures while they exist. Built at once; it does not follow later
// changes. Main thread only.
#include <vector>

#include "engine/render/native_texture.h"
#include "engine/scene/actor.h"
#include "engine/scene/actors/box9_sprite.h"

namespace engine {

class TextureLine : public Box9Sprite {
public:
    static const Vector2 cellSize;

    explicit TextureLine(const spNativeTexture& texture);
    ~TextureLine() override = default;

    // The size fitted into the box keeping the aspect (components below 1 count as 1).
    static Vector2 fitInBox(const Vector2& box, const Vector2& size);
};

class TexturesInspector : public Actor {
public:
    // The spacing between cells.
    static constexpr float kGap = 5;

    explicit TexturesInspector(const Vector2& size);
    ~TexturesInspector() override = default;

    // The estimated bytes of a texture on the GPU: pixels times bytes per
    // pixel, half a byte per pixel for PVRTC 4 RGBA and ETC1, one byte per
    // pixel for the other compressed formats.
    static int64_t estimatedBytes(const NativeTexture& texture);
    // "created textures: N, vram: K kb".
    static std::string headerText(int textures, int64_t bytes);
};

}  // namespace engine
