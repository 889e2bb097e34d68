#include "bundle/vek_font_items.h"

#include <vector>

#include "bundle/res_async_loader.h"
#include "bundle/res_collector.h"
#include "bundle/script_resources.h"
#include "engine/core/log.h"

namespace bundle {
namespace {

// A page is listed under the fixed page options, as the pages of bitmap
// fonts are; a script's default options would name another copy.
std::shared_ptr<CompiledResInfoItem> findPage(const std::string& name) {
    const ResCollectorProp& options = ResCollectorProp::pageOptions();
    std::shared_ptr<CompiledResInfoItem> page = ResCollector::instance().findImage(name, options);
    requireKind(*page, kResKindImage, name + options.key());
    return page;
}

// The page item's texture that the loader filled, or its decoded image: the
// one its record holds (given up, so that the record keeps no second
// reference), else its cache file decoded again. An image that cannot be
// had is null.
engine::VekResFont::PageImage pageImage(CompiledResInfoItem& item) {
    ResCollector& collector = ResCollector::instance();
    engine::VekResFont::PageImage page;
    page.name = collector.getCacheFileName(item);
    if (!item.info) {
        item.kind = kResKindImage;
        item.info = std::make_shared<CachedFileInfoImage>();
    }
    auto* record = dynamic_cast<CachedFileInfoImage*>(item.info.get());
    if (!record) {
        engine::log::error("text font page " + page.name + ": the item holds another kind");
        return page;
    }
    if (record->texture) {
        page.texture = record->texture;
    } else if (record->image) {
        page.image = record->image;
    } else {
        std::vector<uint8_t> bytes;
        if (collector.readCachedFile(item, bytes, engine::ReportError)) {
            page.image = new engine::MemoryTexture();
            // Named in the decoder's line as the font names its page.
            page.image->setName(item.shownName.empty() ? page.name : item.shownName);
            page.image->initFromBuffer(bytes, true, engine::TextureFormat::undefined);
        }
    }
    record->image = nullptr;
    record->texture = nullptr;
    return page;
}

}  // namespace

void requestTextFontPages(const std::shared_ptr<CompiledResInfoItem>& item) {
    item->dependencies.clear();
    for (const std::string& name : item->names) {
        std::shared_ptr<CompiledResInfoItem> page = findPage(name);
        item->dependencies.push_back(page);
        ResAsyncLoader::requestItem(page, [](std::shared_ptr<CompiledResInfoItem>) {});
    }
}

void fillTextFont(engine::VekResFont& font, const std::shared_ptr<CompiledResInfoItem>& item) {
    ResCollector& collector = ResCollector::instance();
    const std::string file = collector.getCacheFileName(*item);
    if (!item->info) {
        item->kind = kResKindFontVek;
        item->info = std::make_shared<CachedFileInfoFontVek>();
    }
    std::vector<uint8_t> bytes;
    auto* record = dynamic_cast<CachedFileInfoFontVek*>(item->info.get());
    if (record && !record->data.empty())
        bytes.swap(record->data);
    else if (record)
        collector.readCachedFile(*item, bytes, engine::ReportError);
    else
        engine::log::error("text font " + file + ": the item holds another kind");

    std::string error;
    if (!font.getData().readCompiled(bytes, error))
        engine::log::error("text font " + file + ": " + error + "; the font has no glyphs");

    std::vector<std::shared_ptr<CompiledResInfoItem>> pages;
    for (const std::string& name : font.getData().pages)
        pages.push_back(findPage(name));
    font.setPageSource([pages](size_t index) {
        return index < pages.size() ? pageImage(*pages[index]) : engine::VekResFont::PageImage();
    });
    font.load(nullptr);
    // An item prepared before this font (by another world) keeps its lists.
    if (item->names.empty())
        item->names = font.getData().pages;
    if (item->dependencies.empty())
        item->dependencies = pages;
}

}  // namespace bundle
