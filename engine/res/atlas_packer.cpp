/*
 * Hands out places in a fixed-size atlas from a list of free rectangles that reset starts with one
 * covering it all. Placing finds a fit for the padded image, records and copies the unpadded part,
 * then cuts the padded size out of the list.
 */
#include "engine/res/atlas_packer.h"

#include <algorithm>

#include "engine/render/texture.h"
#include "engine/res/free_rect_list.h"

namespace engine {

void AtlasPacker::clear() { _free.clear(); }

void AtlasPacker::reset(int width, int height, int skipSize) {
    _skipSize = skipSize;
    _bounds = Rect();
    _free.clear();
    _free.push_back(Rect(0, 0, width, height));
}

bool AtlasPacker::place(Texture* target, const ImageData& image, Rect& destination, int offsetX, int offsetY) {
    return place(target, image, destination, Rect(offsetX, offsetY, 0, 0));
}

bool AtlasPacker::place(Texture* target, const ImageData& image, Rect& destination, const Rect& offset) {
    int ox = offset.x;
    int oy = offset.y;
    if (image.width < 0 || image.height < 0 || ox < 0 || oy < 0)
        return false;
    if (target) {
        // A 256-wide image with padding 2 would need 260 columns and never fit a 256-wide target.
        if (image.width == target->getWidth())
            ox = 0;
        if (image.height == target->getHeight())
            oy = 0;
    }
    // Summed in 64 bits, so large sizes cannot overflow before the fit is tested.
    const long long neededW = static_cast<long long>(image.width) + 2LL * ox;
    const long long neededH = static_cast<long long>(image.height) + 2LL * oy;

    auto found = free_rects::findFit(_free, neededW, neededH);
    if (found == _free.end())
        return false;
    const Rect f = *found;
    const int needW = static_cast<int>(neededW);
    const int needH = static_cast<int>(neededH);

    // A 10x10 image with padding 2 in a free corner at (0, 0) takes 14x14 and lands at (2, 2).
    destination = Rect(f.x + ox, f.y + oy, image.width, image.height);
    free_rects::unite(_bounds, destination);

    if (target)
        target->updateRegion(destination.x, destination.y, image);

    free_rects::takeCorner(_free, found, needW, needH, _skipSize);
    return true;
}

}  // namespace engine
