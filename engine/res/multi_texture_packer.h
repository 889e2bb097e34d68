#pragma once
// Places rectangular images into as many textures as they need: a free list
// like AtlasPacker's whose entries remember their texture, and a new texture
// asked of the caller whenever no free rectangle is large enough. Every
// image gets 2 pixels of padding right and below. Offered to tools; the
// resource loaders pack with AtlasPacker.
#include <deque>
#include <functional>

#include "engine/core/object.h"
#include "engine/core/rect.h"
#include "engine/render/image_data.h"
#include "engine/render/texture.h"

namespace engine {

class MultiTexturePacker {
public:
    // Makes a texture at least w x h (null when it cannot).
    using TextureMaker = std::function<intrusive_ptr<Texture>(int w, int h)>;

    struct FreeEntry {
        Rect rect;
        intrusive_ptr<Texture> texture;
    };

    explicit MultiTexturePacker(TextureMaker maker, int skipSize = 3);

    // Places the image, copies its pixels into the texture it lands in and
    // returns that texture in `texture`. False when the maker gives no
    // texture for it.
    bool place(const ImageData& image, Rect& destination, intrusive_ptr<Texture>& texture);

    const std::deque<FreeEntry>& freeEntries() const { return _free; }

private:
    TextureMaker _maker;
    int _skipSize;
    std::deque<FreeEntry> _free;
};

// The free list's access to an entry's rectangle (found by argument lookup).
inline Rect& rectOf(MultiTexturePacker::FreeEntry& entry) { return entry.rect; }
inline const Rect& rectOf(const MultiTexturePacker::FreeEntry& entry) { return entry.rect; }

}  // namespace engine
