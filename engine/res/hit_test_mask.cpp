/*
 * Scans a frame's alpha once, and in that pass finds the box around its visible pixels and sets
 * the bits of a coarser hit mask. Space for the mask is appended to the shared buffer before the
 * scan and given back if no pixel passed. The result names its place by offset, which stays valid
 * when a later frame makes the buffer grow.
 */
#include "engine/res/hit_test_mask.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "engine/res/animation_frame.h"

namespace engine {

namespace {

// Byte of the alpha channel within a pixel, or -1 when the format has none
// that can be read byte-wise.
int alphaByte(TextureFormat format) {
    switch (format) {
    case TextureFormat::R8G8B8A8:
    case TextureFormat::B8G8R8A8: return 3;
    case TextureFormat::A8: return 0;
    case TextureFormat::A8L8: return 1;
    default: return -1;
    }
}

}  // namespace

void buildHitTestMask(const ImageData& frame, Rect& bounds, std::vector<uint8_t>& buffer, HitTestMaskPlace& data,
                      bool keep) {
    // Cleared first, so that the early returns report no mask.
    data = HitTestMaskPlace();
    const int alpha = alphaByte(frame.format);
    if (alpha < 0 || frame.data == nullptr || frame.bytesPerPixel <= alpha) {
        bounds = Rect(0, 0, std::max(frame.width, 0), std::max(frame.height, 0));
        return;
    }
    if (frame.height <= 0 || frame.width <= 0) {
        bounds = Rect(0, 0, 1, 1);
        return;
    }

    const size_t former = buffer.size();
    const int cellsW = (frame.width + kHitTestScale - 1) / kHitTestScale;
    const int cellsH = (frame.height + kHitTestScale - 1) / kHitTestScale;
    // Rows are rounded up to groups of 32 cells: 33 cells take 8 bytes. The largest pitch within
    // the limit of 255 is therefore 252, which is 2016 cells.
    const size_t pitch = static_cast<size_t>((cellsW + 31) / 32) * 4;
    const bool maskFits = keep && pitch <= 255 && cellsH <= INT16_MAX && cellsW <= INT16_MAX;
    if (maskFits)
        buffer.resize(former + static_cast<size_t>(cellsH) * pitch, 0);

    // The first visible pixel replaces all four start values; a right still at -1 after the scan
    // means that there was none.
    int left = frame.width, right = -1, top = -1, bottom = -1;
    for (int y = 0; y < frame.height; ++y) {
        const uint8_t* row = frame.data + static_cast<ptrdiff_t>(y) * frame.pitch;
        // Taken after the resize, which may have moved the bytes; the buffer keeps its size until
        // the scan ends.
        uint8_t* maskRow = maskFits ? buffer.data() + former + static_cast<size_t>(y / kHitTestScale) * pitch : nullptr;
        for (int x = 0; x < frame.width; ++x) {
            if (row[static_cast<size_t>(x) * frame.bytesPerPixel + alpha] <= 5)
                continue;
            if (maskRow) {
                const int cx = x / kHitTestScale;
                // Cell 37 lands in byte 4, bit 5. One visible pixel is enough to mark its whole
                // cell.
                maskRow[static_cast<size_t>(cx / 32) * 4 + static_cast<size_t>((cx % 32) / 8)] |=
                    static_cast<uint8_t>(1u << (cx % 8));
            }
            left = std::min(left, x);
            right = std::max(right, x);
            if (top < 0)
                top = y;
            bottom = y;
        }
    }

    const bool anyPixel = right >= 0;
    bounds = anyPixel ? Rect(left, top, right - left + 1, bottom - top + 1) : Rect(0, 0, 1, 1);
    if (maskFits && anyPixel) {
        data.offset = former;
        data.w = static_cast<int16_t>(cellsW);
        data.h = static_cast<int16_t>(cellsH);
        data.pitch = static_cast<uint8_t>(pitch);
        data.present = true;
    } else {
        // Drops the zeroed rows of a frame without visible pixels; if none were added, the size is
        // already former.
        buffer.resize(former);
    }
}

}  // namespace engine
