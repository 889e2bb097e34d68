#include "bundle/res_hit_test.h"

#include <string>

#include "bundle/res_collector.h"
#include "engine/core/log.h"

namespace bundle {

bool MaskItem::covers() const {
    if (maskWidth > 0x7FFF || maskHeight > 0x7FFF)
        return false;  // the frame keeps the mask size as signed 16-bit
    engine::HitTestData view;
    view.w = static_cast<int16_t>(maskWidth);
    view.h = static_cast<int16_t>(maskHeight);
    view.pitch = pitch;
    return view.pitchFits() && bytes.size() >= view.byteSize();
}

MaskItem ResHitTest::readMask(std::span<const uint8_t> bytes) {
    BinaryReader reader(bytes);
    MaskItem mask;
    reader.readU16();  // header
    reader.readU32();  // reserved
    mask.frameWidth = reader.readU16();
    mask.frameHeight = reader.readU16();
    mask.maskWidth = reader.readU16();
    mask.maskHeight = reader.readU16();
    mask.pitch = reader.readU8();
    const uint16_t count = reader.readU16();
    const size_t available = bytes.size() - reader.position();
    // The count has 16 bits: the item of a mask of more bytes (a picture
    // above about 2,900 x 2,900 pixels) carries the low 16 bits of its
    // byte count and the whole mask.
    const size_t whole = size_t(mask.maskHeight) * mask.pitch;
    const size_t wanted = whole > 0xFFFF && (whole & 0xFFFF) == count && available >= whole ? whole : count;
    mask.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(reader.position()),
                      bytes.begin() + static_cast<std::ptrdiff_t>(reader.position() + std::min(wanted, available)));
    return mask;
}

void ResHitTest::initFromItem(const std::shared_ptr<CompiledResInfoItem>& item, float scale) {
    if (!item->info) {
        item->kind = kResKindHitTest;
        item->info = std::make_shared<CachedFileInfoHitTest>();
    }
    std::vector<uint8_t> bytes;
    auto* record = dynamic_cast<CachedFileInfoHitTest*>(item->info.get());
    if (record && !record->data.empty()) {
        bytes = record->data;
    } else if (record) {
        // Read for this build only; the record stays as the loader left it.
        ResCollector::instance().readCachedFile(*item, bytes, engine::ReportError);
    } else {
        engine::log::error("mask item '" + ResCollector::instance().getCacheFileName(*item) + "' holds another kind");
    }
    MaskItem mask = readMask(bytes);

    engine::AnimationFrame frame;
    const engine::Vector2 size(mask.frameWidth, mask.frameHeight);
    frame.init(this, engine::Diffuse(nullptr, nullptr, true), engine::RectF(0, 0, 1, 1),
               engine::RectF(0, 0, size.x, size.y), size);
    frame.setColumn(0);
    frame.setRow(0);
    _mask.clear();
    if (!mask.bytes.empty()) {
        if (mask.covers()) {
            _mask = std::move(mask.bytes);
            engine::HitTestData data;
            data.data = _mask.data();
            data.w = static_cast<int16_t>(mask.maskWidth);
            data.h = static_cast<int16_t>(mask.maskHeight);
            data.pitch = mask.pitch;
            frame.setHitTestData(data);
        } else {
            engine::log::warning("mask '%s': %zu bytes do not cover %u rows of %u bytes; the mask is dropped",
                                 ResCollector::instance().getCacheFileName(*item).c_str(), mask.bytes.size(),
                                 unsigned(mask.maskHeight), unsigned(mask.pitch));
        }
    }
    Frames frames;
    frames.push_back(frame);
    // initFrames points the frame at this animation and sets the scale pair.
    initFrames(frames, 1, engine::Vector2(scale, scale), getTexelScale());
}

}  // namespace bundle
