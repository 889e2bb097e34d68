#include "engine/res/atlas_packer.h"

#include <algorithm>

#include "engine/render/texture.h"

namespace engine {

namespace {

int smallerSide(const Rect& rect) { return std::min(rect.w, rect.h); }

}  // namespace

void AtlasPacker::clear() { _free.clear(); }

void AtlasPacker::reset(int width, int height, int skipSize) {
    _skipSize = skipSize;
    _bounds = Rect();
    _free.clear();
    _free.push_back(Rect(0, 0, width, height));
}

void AtlasPacker::insertFree(const Rect& rect) {
    if (rect.w <= 0 || rect.h <= 0 || smallerSide(rect) <= _skipSize)
        return;
    // Before the first of equal or greater smaller side: among equals the newest is tried first.
    auto it = std::lower_bound(_free.begin(), _free.end(), smallerSide(rect),
                               [](const Rect& entry, int side) { return smallerSide(entry) < side; });
    _free.insert(it, rect);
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
        if (image.width == target->getWidth())
            ox = 0;
        if (image.height == target->getHeight())
            oy = 0;
    }
    const long long neededW = static_cast<long long>(image.width) + 2LL * ox;
    const long long neededH = static_cast<long long>(image.height) + 2LL * oy;

    auto found = std::find_if(_free.begin(), _free.end(),
                              [&](const Rect& f) { return f.w >= neededW && f.h >= neededH; });
    if (found == _free.end())
        return false;
    const Rect f = *found;
    const int needW = static_cast<int>(neededW);
    const int needH = static_cast<int>(neededH);

    destination = Rect(f.x + ox, f.y + oy, image.width, image.height);
    if (_bounds.w <= 0 || _bounds.h <= 0) {
        _bounds = destination;
    } else {
        const int left = std::min(_bounds.x, destination.x);
        const int top = std::min(_bounds.y, destination.y);
        const int right = std::max(_bounds.right(), destination.right());
        const int bottom = std::max(_bounds.bottom(), destination.bottom());
        _bounds = Rect(left, top, right - left, bottom - top);
    }

    if (target)
        target->updateRegion(destination.x, destination.y, image);

    _free.erase(found);
    const int dw = f.w - needW;
    const int dh = f.h - needH;
    Rect below(f.x, f.y + needH, 0, dh);
    Rect right(f.x + needW, f.y, dw, 0);
    if (dh < dw) {
        below.w = needW;
        right.h = f.h;
    } else {
        below.w = f.w;
        right.h = needH;
    }
    insertFree(below);
    insertFree(right);
    return true;
}

}  // namespace engine
