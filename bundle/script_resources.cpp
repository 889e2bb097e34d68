#include "bundle/script_resources.h"

#include <stdexcept>

#include "bundle/atlas_difference.h"
#include "bundle/res_async_loader.h"
#include "bundle/res_collector.h"
#include "bundle/res_hit_test.h"
#include "bundle/vek_font_items.h"
#include "bundle/vek_res_anim.h"
#include "engine/core/log.h"

namespace bundle {
namespace {

// Whether a delivered image item still holds its pixels: its first
// consumer takes them.
bool holdsPixels(const CompiledResInfoItem& item) {
    const auto* record = dynamic_cast<const CachedFileInfoImage*>(item.info.get());
    return record && (record->image || record->texture);
}

// A font asked for again after a first font took its pages' pixels: the
// pages are fetched and decoded again on the loader's thread, and the
// font's own item is delivered again once they are back, so that the font
// is built then. Its description is read from its file as by any consumer
// of an item delivered before. Its pages are its item's dependencies by now.
void fetchFontAgain(const std::shared_ptr<CompiledResInfoItem>& item) {
    if (!item->loaded)
        return;
    std::vector<std::shared_ptr<CompiledResInfoItem>> again;
    for (const std::shared_ptr<CompiledResInfoItem>& page : item->dependencies)
        if (page && page->loaded && !holdsPixels(*page))
            again.push_back(page);
    if (!again.empty() && ResAsyncLoader::fetchAgain(again))
        ResAsyncLoader::deliverAgain(item);
}

}  // namespace

void requireKind(const CompiledResInfoItem& item, uint8_t kind, const std::string& fullName) {
    if (item.kind != kind)
        throw std::runtime_error("resource '" + fullName + "' is " + itemKindText(item.kind) + ", not " +
                                 itemKindText(kind));
}

std::string itemKindText(uint8_t kind) {
    switch (kind) {
    case kResKindImage: return "an image";
    case kResKindSound: return "a sound";
    case kResKindHitTest: return "a hit-test mask";
    case kResKindFont: return "a bitmap font";
    case kResKindFontVek: return "a text font";
    case kResKindBinary: return "a binary file";
    default: return "an item without content";
    }
}

engine::spResAnim obtainImage(engine::Resources& collection, const std::string& name, ResCollectorProp options,
                              float worldScale) {
    ResCollector& collector = ResCollector::instance();
    const float scale = worldScale * options.scale;
    options.scale = 1.0f / scale;
    const std::shared_ptr<CompiledResInfoItem> item = collector.findImage(name, options);
    requireKind(*item, kResKindImage, name + options.key());
    const std::string key = collector.getCacheFileName(*item);
    if (VekResAnim* shared = sharedAs<VekResAnim>(collection, key, kResKindImage))
        return shared;
    if (item->refused)
        throw std::runtime_error("picture '" + name + "' cannot be had: " + ResAsyncLoader::refusalOf(*item));
    spVekResAnim anim(new VekResAnim());
    anim->setName(key);
    item->shownName = name;
    // Taken by an earlier consumer: fetched and decoded again on the
    // loader's thread rather than here.
    if (item->loaded && !holdsPixels(*item))
        ResAsyncLoader::fetchAgain({item});
    // Run at once when the item was delivered before: then an image that
    // cannot be built leaves nothing in the collection.
    ResAsyncLoader::requestItem(item, [anim](std::shared_ptr<CompiledResInfoItem> delivered) {
        anim->initFromItem(delivered);
        anim->load(nullptr);
    });
    collection.add(anim.get(), false);
    return anim;
}

engine::spResAnim obtainMask(engine::Resources& collection, const std::string& name, float worldScale, float scale) {
    ResCollector& collector = ResCollector::instance();
    const float p = worldScale * scale;
    // The publisher leaves out the mask of a picture too wide for a mask
    // row; a script asking for it is told which picture it is.
    if (!collector.holds(name + ".mask") && collector.holds(name + ResCollectorProp().key()))
        throw std::runtime_error("picture '" + name + "' was published without its hit-test mask");
    const std::shared_ptr<CompiledResInfoItem> item = collector.findMask(name);
    requireKind(*item, kResKindHitTest, name + ".mask");
    const std::string key = collector.getCacheFileName(*item);
    if (ResHitTest* shared = sharedAs<ResHitTest>(collection, key, kResKindHitTest))
        return shared;
    spResHitTest mask(new ResHitTest());
    mask->setName(key);
    ResAsyncLoader::requestItem(item, [mask, p](std::shared_ptr<CompiledResInfoItem> delivered) {
        mask->initFromItem(delivered, p);
    });
    collection.add(mask.get(), false);
    return mask;
}

engine::spResAnim obtainAtlas(engine::Resources& collection, const OxyAtlasDesc& description) {
    const std::string name = description.name();
    // Only checked: the atlas animation is filled by the scripts. Its name
    // is a hash, which tells a script nothing: a miss names the pictures.
    if (!ResCollector::instance().holds(name + ".atlas")) {
        // Said by the one id that differs from the nearest atlas, not by
        // every picture, where the bundle lists its atlases' pictures.
        const std::shared_ptr<CompiledScripts> held = ResCollector::instance().bundle();
        const std::string difference = held ? atlasDifference(*held, description) : std::string();
        if (!difference.empty()) {
            engine::log::messageLine("atlas '" + name + ".atlas' not found: " + difference);
            throw std::runtime_error("no atlas of the bundle lists these pictures: " + difference +
                                     ": an atlas is named by the pictures of a resource description (.xml), each "
                                     "under the id of its place in it, 1, 2, ...");
        }
        const std::string pictures = description.picturesText();
        engine::log::messageLine("atlas '" + name + ".atlas' not found: no resource description of the bundle lists " +
                                 pictures + ", in this order");
        throw std::runtime_error("no atlas of the bundle lists the pictures " + pictures +
                                 ": an atlas is named by the pictures of a resource description (.xml), each under "
                                 "the id of its place in it, 1, 2, ...");
    }
    engine::Resource* found = collection.get(name, engine::Silent);
    if (found) {
        auto* anim = dynamic_cast<VekResAnim*>(found);
        if (!anim)
            throw std::runtime_error("resource '" + name + "' of the collection is not an atlas");
        return anim;
    }
    spVekResAnim anim(new VekResAnim());
    anim->setName(name);
    anim->atlasPictures = description.picturesText();
    collection.add(anim.get(), false);
    anim->load(nullptr);
    return anim;
}

engine::spVekResFontBM obtainBitmapFont(engine::Resources& collection, const std::string& name) {
    ResCollector& collector = ResCollector::instance();
    const std::shared_ptr<CompiledResInfoItem> item = collector.findFont(name);
    requireKind(*item, kResKindFont, name);
    const std::string key = collector.getCacheFileName(*item);
    if (engine::VekResFontBM* shared = sharedAs<engine::VekResFontBM>(collection, key, kResKindFont))
        return shared;
    engine::spVekResFontBM font(new engine::VekResFontBM());
    font->beforeLoad(item);
    fetchFontAgain(item);
    font->setName(key);
    font->setShownName(name);
    ResAsyncLoader::requestItem(item, [font](std::shared_ptr<CompiledResInfoItem> delivered) {
        font->loadFromItem(delivered);
        font->load(nullptr);
        // An item prepared before this font (by another world) keeps its lists.
        if (delivered->names.empty())
            delivered->names = font->getPageFiles();
        if (delivered->dependencies.empty())
            for (const engine::VekResFontBM::Page& page : font->getPages())
                delivered->dependencies.push_back(page.item);
    });
    collection.add(font.get(), false);
    return font;
}

engine::spVekResFont obtainTextFont(engine::Resources& collection, const std::string& name) {
    ResCollector& collector = ResCollector::instance();
    const std::shared_ptr<CompiledResInfoItem> item = collector.findVekFont(name);
    requireKind(*item, kResKindFontVek, name);
    const std::string key = collector.getCacheFileName(*item);
    if (engine::VekResFont* shared = sharedAs<engine::VekResFont>(collection, key, kResKindFontVek))
        return shared;
    engine::spVekResFont font(new engine::VekResFont());
    requestTextFontPages(item);
    fetchFontAgain(item);
    ResAsyncLoader::requestItem(item, [font](std::shared_ptr<CompiledResInfoItem> delivered) {
        fillTextFont(*font, delivered);
    });
    font->setName(key);
    font->setShownName(name);
    collection.add(font.get(), false);
    return font;
}

}  // namespace bundle
