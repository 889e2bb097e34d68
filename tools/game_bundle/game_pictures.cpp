#include "tools/game_bundle/game_pictures.h"

#include <stdexcept>
#include <vector>

#include "bundle/compiled_bundle.h"
#include "bundle/res_collector_prop.h"
#include "bundle/res_hit_test.h"
#include "engine/render/image_decoding.h"
#include "engine/render/memory_texture.h"
#include "engine/res/hit_test_mask.h"
#include "tools/bundle_writer/bundle_content.h"
#include "tools/bundle_writer/bundle_items.h"
#include "tools/game_bundle/game_folder.h"

namespace game_bundle {
namespace {

// The decoded pixels, as the loader makes them from the item.
engine::intrusive_ptr<engine::MemoryTexture> decode(const std::string& path, const std::string& bytes) {
    engine::ImageType type = engine::ImageType::unknown;
    int width = 0, height = 0;
    if (!engine::readImageSize(bytes.data(), bytes.size(), type, width, height) ||
        (type != engine::ImageType::PNG && type != engine::ImageType::TGA))
        throw std::runtime_error("not a PNG or TGA picture");
    engine::intrusive_ptr<engine::MemoryTexture> image(new engine::MemoryTexture());
    std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    if (!image->initFromBuffer(copy, true, engine::TextureFormat::R8G8B8A8) || image->getWidth() != width ||
        image->getHeight() != height)
        throw std::runtime_error("the picture cannot be decoded");
    return image;
}

// The mask of the picture's opaque pixels, one bit a block, as the loader
// builds masks for atlases it packs; a picture with no opaque pixel gets
// a mask that nothing hits.
bundle::MaskItem maskOf(engine::MemoryTexture& image) {
    const engine::ImageData pixels = image.lock();
    engine::Rect bounds;
    std::vector<uint8_t> bytes;
    engine::HitTestMaskPlace place;
    engine::buildHitTestMask(pixels, bounds, bytes, place, true);
    bundle::MaskItem mask;
    mask.frameWidth = uint16_t(image.getWidth());
    mask.frameHeight = uint16_t(image.getHeight());
    mask.maskWidth = uint16_t((image.getWidth() + engine::kHitTestScale - 1) / engine::kHitTestScale);
    mask.maskHeight = uint16_t((image.getHeight() + engine::kHitTestScale - 1) / engine::kHitTestScale);
    mask.pitch = uint8_t(place.present ? place.pitch : (mask.maskWidth + 31) / 32 * 4);
    mask.bytes = place.present ? bytes : std::vector<uint8_t>(size_t(mask.maskHeight) * mask.pitch, 0);
    return mask;
}

}  // namespace

Picture readPicture(const std::string& path, const std::string& bytes) {
    const engine::intrusive_ptr<engine::MemoryTexture> image = decode(path, bytes);
    return Picture{bytes, image->getWidth(), image->getHeight()};
}

void addPicture(GameFolder& folder, const std::string& path) {
    const std::string bytes = folder.read(path);
    const engine::intrusive_ptr<engine::MemoryTexture> image = decode(path, bytes);
    folder.add(bundle_writer::publishedImage(path + bundle::ResCollectorProp().key(), bytes, image->getWidth(),
                                             image->getHeight()));
    // A picture wider than a mask row can hold (over 8064 pixels) has no mask.
    const int cells = (image->getWidth() + engine::kHitTestScale - 1) / engine::kHitTestScale;
    if ((cells + 31) / 32 * 4 > 255)
        return;
    folder.add(bundle_writer::publishedItem(path + ".mask", bundle::kResKindHitTest,
                                            bundle_writer::maskItem(maskOf(*image))));
}

}  // namespace game_bundle
