#include "bundle/vek_res_anim.h"

#include <stdexcept>
#include <vector>

#include "bundle/res_collector.h"
#include "engine/render/memory_texture.h"

namespace bundle {
namespace {

// The record of an image item; an item without one gets an empty record.
std::shared_ptr<CachedFileInfoImage> imageRecordOf(CompiledResInfoItem& item) {
    if (!item.info) {
        item.kind = kResKindImage;
        item.info = std::make_shared<CachedFileInfoImage>();
    }
    return std::dynamic_pointer_cast<CachedFileInfoImage>(item.info);
}

}  // namespace

void VekResAnim::initFromItem(const std::shared_ptr<CompiledResInfoItem>& item) {
    ResCollector& collector = ResCollector::instance();
    const std::string cacheName = collector.getCacheFileName(*item);
    const std::shared_ptr<CachedFileInfoImage> record = imageRecordOf(*item);
    if (record && !record->image && !record->texture) {
        std::vector<uint8_t> bytes;
        if (collector.readCachedFile(*item, bytes, engine::Silent))
            record->takeData(bytes);
    }
    if (!record || (!record->image && !record->texture)) {
        logPrintf("image '%s' not loaded", cacheName);
        throw std::runtime_error("image not loaded");
    }

    // The texture the loader filled, or the decoded pixels to fill one from.
    const engine::spNativeTexture uploaded = record->texture;
    const engine::intrusive_ptr<engine::MemoryTexture> image = record->image;
    const int imageWidth = uploaded ? uploaded->getWidth() : image->getWidth();
    const int imageHeight = uploaded ? uploaded->getHeight() : image->getHeight();
    // A size of 0 in the record (an item made without its sizes) stands for
    // the decoded image's own size, instead of a scale of 0 / 0.
    const int storedWidth = record->storedWidth ? record->storedWidth : imageWidth;
    const int storedHeight = record->storedHeight ? record->storedHeight : imageHeight;
    const int displayWidth = record->displayWidth ? record->displayWidth : storedWidth;
    const int displayHeight = record->displayHeight ? record->displayHeight : storedHeight;
    const float sx = storedWidth > 0 ? float(displayWidth) / float(storedWidth) : 1.0f;
    const float sy = storedHeight > 0 ? float(displayHeight) / float(storedHeight) : 1.0f;

    if (uploaded)
        initGrid(uploaded, imageWidth, imageHeight, 1, 1, engine::Vector2(sx, sy));
    else
        init(image.get(), 1, 1, engine::Vector2(sx, sy));
    // The pixels are on the GPU now, and this animation holds them; the
    // record keeps no second reference.
    record->image = nullptr;
    record->texture = nullptr;

    engine::AnimationFrame frame = getFrame(0);
    const engine::NativeTexture* texture = frame.getBaseTexture().get();
    const int textureWidth = texture ? texture->getWidth() : 0;
    const int textureHeight = texture ? texture->getHeight() : 0;
    engine::RectF src = frame.getSrcRect();
    engine::RectF dest = frame.getDestRect();
    dest.pos = engine::Vector2(float(record->offsetX) * sx, float(record->offsetY) * sy);
    // The stored image may fill only part of a padded texture.
    if (storedWidth < textureWidth) {
        src.size.x = float(storedWidth) / float(textureWidth);
        dest.size.x = float(storedWidth) * sx;
    }
    if (storedHeight < textureHeight) {
        src.size.y = float(storedHeight) / float(textureHeight);
        dest.size.y = float(storedHeight) * sy;
    }
    // The empty picture of a file that could not be decoded fills the whole
    // frame the record gives, showing nothing there.
    if (record->damaged) {
        src = engine::RectF(0, 0, 1, 1);
        dest.size = engine::Vector2(float(storedWidth) * sx, float(storedHeight) * sy);
    }
    frame.setSrcRect(src);
    frame.setDestRect(dest);
    frame.setSize(float(storedWidth) * sx, float(storedHeight) * sy);
    setFrame(0, 0, frame);
}

}  // namespace bundle
