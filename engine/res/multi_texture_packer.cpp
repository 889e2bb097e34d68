/*
 * Finds the first free rectangle that holds the padded image, or asks the maker for a texture,
 * then uploads the pixels and returns the remainder to the list.
 */
#include "engine/res/multi_texture_packer.h"

#include "engine/res/free_rect_list.h"

namespace engine {

MultiTexturePacker::MultiTexturePacker(TextureMaker maker, int skipSize) : _maker(std::move(maker)), _skipSize(skipSize) {}

bool MultiTexturePacker::place(const ImageData& image, Rect& destination, intrusive_ptr<Texture>& texture) {
    if (image.width < 0 || image.height < 0)
        return false;
    // A 30 x 10 image takes up 32 x 12, while destination keeps the bare size.
    const int needW = image.width + 2;
    const int needH = image.height + 2;
    auto found = free_rects::findFit(_free, needW, needH);
    if (found == _free.end()) {
        intrusive_ptr<Texture> made = _maker ? _maker(needW, needH) : nullptr;
        if (!made || made->getWidth() < needW || made->getHeight() < needH)
            return false;
        // The new texture's whole area, tried before everything else.
        _free.push_front(FreeEntry{Rect(0, 0, made->getWidth(), made->getHeight()), made});
        found = _free.begin();
    }
    // This refers into the list, and takeCorner erases the element, so it is read before that
    // call. The erasure also restores the ascending order that a new texture at the front may have
    // broken.
    const FreeEntry& entry = *found;
    destination = Rect(entry.rect.x, entry.rect.y, image.width, image.height);
    texture = entry.texture;
    texture->updateRegion(destination.x, destination.y, image);
    free_rects::takeCorner(_free, found, needW, needH, _skipSize);
    return true;
}

}  // namespace engine
