#pragma once
// Places rectangular images into one atlas image of fixed size and copies
// their pixels in: a list of free rectangles ordered by their smaller side,
// the first that fits is taken, and what is left of it is split in two (a
// guillotine split). Free rectangles are never merged.
#include <deque>

#include "engine/core/rect.h"
#include "engine/render/image_data.h"

namespace engine {

class Texture;

class AtlasPacker {
public:
    AtlasPacker() = default;

    // Empties the free list.
    void clear();
    // One free rectangle of the whole atlas; free rectangles whose smaller
    // side is not greater than skipSize are dropped from then on.
    void reset(int width, int height, int skipSize = 3);
    // Places the image with `offset` columns and rows of padding on each
    // side (none along a side the image fills completely in the target) and
    // copies its pixels into the target when given. False, with nothing
    // changed, when no single free rectangle is large enough.
    bool place(Texture* target, const ImageData& image, Rect& destination, const Rect& offset);
    bool place(Texture* target, const ImageData& image, Rect& destination, int offsetX, int offsetY);

    // The union of every rectangle placed since the last reset.
    const Rect& usedBounds() const { return _bounds; }
    const std::deque<Rect>& freeRects() const { return _free; }
    int getSkipSize() const { return _skipSize; }

private:
    Rect _bounds;
    std::deque<Rect> _free;
    int _skipSize = 3;
};

}  // namespace engine
