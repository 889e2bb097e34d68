#pragma once
// Trimming a frame to its opaque pixels and building its 1-bit hit-test
// mask, for atlases packed at load time. All masks of an atlas share one
// byte buffer; while it may still grow, frames refer to their mask by offset.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/rect.h"
#include "engine/render/image_data.h"

namespace engine {

// A mask inside the shared buffer: w x h cells (ceil of the frame's size
// over the hit-test scale), rows of `pitch` bytes (ceil(w / 32) x 4).
struct HitTestMaskPlace {
    size_t offset = 0;
    int16_t w = 0;
    int16_t h = 0;
    uint8_t pitch = 0;
    bool present = false;
};

// Replaces bounds by the opaque part of the frame (pixels with alpha above
// 5; (0, 0, 1, 1) when there is none) and, when keep is set and a pixel
// passed, appends the frame's mask to the buffer. Formats without alpha
// are opaque throughout: bounds become the whole frame and no mask is
// made, as there is no coverage to test. A frame too wide for an 8-bit
// pitch is trimmed but gets no mask.
void buildHitTestMask(const ImageData& frame, Rect& bounds, std::vector<uint8_t>& buffer, HitTestMaskPlace& data,
                      bool keep);

}  // namespace engine
