#pragma once
// The interface through which text glyph nodes draw: one textured quad per
// glyph, with a colour already packed as the bytes red, green, blue, alpha.
#include <cstdint>

#include "engine/core/geometry.h"
#include "engine/render/native_texture.h"

namespace engine {

class IElementRenderer {
public:
    virtual ~IElementRenderer() = default;
    virtual void draw(const spNativeTexture& texture, uint32_t packedColor, const RectF& source,
                      const RectF& destination) = 0;
};

}  // namespace engine
