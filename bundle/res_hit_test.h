#pragma once
// A hit-test mask of the bundle as an animation: one frame without texture
// whose mask makes a sprite react only where its image is opaque. The
// animation owns the mask bytes its frame points into.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "bundle/compiled_bundle.h"
#include "engine/res/res_anim.h"

namespace bundle {

// A mask item parsed: the frame's size, the mask's cells and row pitch, and
// its bytes (rows of `pitch` bytes, top row first).
struct MaskItem {
    uint16_t frameWidth = 0;
    uint16_t frameHeight = 0;
    uint16_t maskWidth = 0;
    uint16_t maskHeight = 0;
    uint8_t pitch = 0;
    std::vector<uint8_t> bytes;

    // Whether the bytes cover every row a hit test may read: mask height x
    // pitch bytes, with a pitch wide enough for the mask's width.
    bool covers() const;
};

class ResHitTest : public engine::ResAnim {
public:
    ResHitTest() : engine::ResAnim(nullptr) {}

    // Reads a mask item; fields past the end of the data read as 0 and the
    // mask bytes are what the data holds of the announced count (of a mask
    // over 65,535 bytes, the count's low 16 bits).
    static MaskItem readMask(std::span<const uint8_t> bytes);

    // Builds the one frame from the delivered mask item with the scale P. A
    // content file that cannot be read, or fails its check, gives a frame of
    // 0 x 0 that nothing hits; mask bytes that do not cover the mask are
    // dropped (logged), and then the whole frame hits.
    void initFromItem(const std::shared_ptr<CompiledResInfoItem>& item, float scale);

    const std::vector<uint8_t>& maskBytes() const { return _mask; }

private:
    std::vector<uint8_t> _mask;
};

using spResHitTest = engine::intrusive_ptr<ResHitTest>;

}  // namespace bundle
