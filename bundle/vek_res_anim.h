#pragma once
// An image of the bundle as an animation: one textured frame, built on the
// main thread once the loader has delivered the image item. It has no owner
// atlas, so counting loads on it never changes its content: its texture
// lives exactly as long as the animation.
#include <memory>
#include <string>

#include "bundle/compiled_bundle.h"
#include "engine/res/res_anim.h"

namespace bundle {

class VekResAnim : public engine::ResAnim {
public:
    VekResAnim() : engine::ResAnim(nullptr) {}

    // Makes the texture from the item's decoded image (reading and checking
    // the content file again when the image was consumed before) and the one
    // frame: placed by the stored offset, sized by the display size. An
    // image that cannot be had logs "image '<cache file>' not loaded" and
    // throws std::runtime_error("image not loaded"), the animation unchanged.
    void initFromItem(const std::shared_ptr<CompiledResInfoItem>& item);

    // For the animation of an atlas, what its description lists
    // (OxyAtlasDesc::picturesText), which the errors about its frames name;
    // empty for an image.
    std::string atlasPictures;
};

using spVekResAnim = engine::intrusive_ptr<VekResAnim>;

}  // namespace bundle
