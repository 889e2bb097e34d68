#include "bundle/vek_res_font_bm.h"

#include <algorithm>
#include <stdexcept>

#include "bundle/res_async_loader.h"
#include "bundle/res_collector.h"
#include "engine/core/log.h"
#include "engine/render/memory_texture.h"
#include "engine/res/glyph.h"
#include "engine/res/load_context.h"

namespace engine {
namespace {

bool isDigit(int32_t code) { return code >= '0' && code <= '9'; }

// The image page of a font: an image item under the fixed page options;
// null, with the reason in `problem`, when the bundle has no such image.
std::shared_ptr<bundle::CompiledResInfoItem> findPageItem(const std::string& name, std::string& problem) {
    std::shared_ptr<bundle::CompiledResInfoItem> page;
    try {
        page = bundle::ResCollector::instance().findImage(name, bundle::ResCollectorProp::pageOptions());
    } catch (const std::logic_error&) {
        problem = "page '" + name + "' is not in the bundle";
        return nullptr;
    }
    if (page->kind != bundle::kResKindImage) {
        problem = "page '" + name + "' is not an image";
        return nullptr;
    }
    return page;
}

std::shared_ptr<bundle::CachedFileInfoImage> imageRecordOf(bundle::CompiledResInfoItem& item) {
    if (!item.info) {
        item.kind = bundle::kResKindImage;
        item.info = std::make_shared<bundle::CachedFileInfoImage>();
    }
    return std::dynamic_pointer_cast<bundle::CachedFileInfoImage>(item.info);
}

float reciprocal(int size) { return size > 0 ? 1.0f / float(size) : 0.0f; }

}  // namespace

VekResFontBM::VekResFontBM() = default;

VekResFontBM::~VekResFontBM() {
    // Glyphs of laid-out text may keep the textures: they must not call back
    // into this font once it is gone.
    for (Page& page : _pages)
        if (page.texture)
            page.texture->release();
    _pages.clear();
    _font.reset();
}

void VekResFontBM::beforeLoad(const std::shared_ptr<bundle::CompiledResInfoItem>& item) {
    item->dependencies.clear();
    for (const std::string& name : item->names) {
        // A page that cannot be had is reported when the font is delivered.
        std::string problem;
        std::shared_ptr<bundle::CompiledResInfoItem> page = findPageItem(name, problem);
        if (!page)
            continue;
        item->dependencies.push_back(page);
        bundle::ResAsyncLoader::requestItem(page, [](std::shared_ptr<bundle::CompiledResInfoItem>) {});
    }
}

void VekResFontBM::loadFromItem(const std::shared_ptr<bundle::CompiledResInfoItem>& item) {
    bundle::ResCollector& collector = bundle::ResCollector::instance();
    _sdf = true;
    _noPremultiply = true;
    _file = collector.getCacheFileName(*item);

    if (!item->info) {
        item->kind = bundle::kResKindFont;
        item->info = std::make_shared<bundle::CachedFileInfoFont>();
    }
    std::vector<uint8_t> bytes;
    if (auto* record = dynamic_cast<bundle::CachedFileInfoFont*>(item->info.get()); record && !record->data.empty()) {
        bytes.swap(record->data);
    } else if (record) {
        collector.readCachedFile(*item, bytes, ReportError);
    }
    if (bytes.empty())
        log::error("font '" + _file + "': no description, the font has no glyphs");
    const bundle::CompiledFontDescription description = bundle::readCompiledFontDescription(bytes);
    if (description.truncated)
        log::warning("font %s: the description ends before its announced pages or glyphs", _file.c_str());

    if (_sdf)
        _textureFormat = TextureFormat::L8;
    _pageFiles = description.pages;
    std::vector<Page> pages;
    for (const std::string& name : description.pages) {
        Page page;
        std::string problem;
        page.item = findPageItem(name, problem);
        // One bad item must not take the scripts down: the font is delivered
        // without glyphs, and a text in it says there is no font.
        if (!page.item) {
            log::error("font '" + _file + "': " + problem + ", the font has no glyphs");
            _pages.clear();
            _font.reset();
            return;
        }
        // A page the loader already put on the GPU is taken as it is.
        const std::shared_ptr<bundle::CachedFileInfoImage> record = imageRecordOf(*page.item);
        if (record && record->texture) {
            page.texture = record->texture;
            record->texture = nullptr;
        } else {
            page.texture = newNativeTexture();
            if (description.scaleW != 0 && description.scaleH != 0)
                page.texture->init(NativeTextureHandle(0), description.scaleW, description.scaleH,
                                   TextureFormat::undefined);
        }
        page.texture->setName(collector.getCacheFileName(*page.item));
        pages.push_back(std::move(page));
    }
    _pages = std::move(pages);
    for (Page& page : _pages)
        if (page.texture->getHandle())
            page.texture->registerRestore(&VekResFontBM::restorePage, this);
    // Without a page size the glyphs' texture fractions need the images'
    // own sizes: those pages are uploaded now.
    if (description.scaleW == 0 || description.scaleH == 0)
        for (Page& page : _pages)
            loadPage(page, LoadResourcesContext::current());
    buildFont(description);
}

void VekResFontBM::buildFont(const bundle::CompiledFontDescription& description) {
    _font.reset(new Font());
    const int lineHeight = int(float(description.size) + description.lineHeight - description.base + 0.5f);
    _font->init(shownName().c_str(), description.size, description.size, lineHeight, _sdf);
    _size = description.size;

    float widestDigit = 0.0f;
    for (const bundle::CompiledFontChar& c : description.chars)
        if (isDigit(c.code))
            widestDigit = std::max(widestDigit, c.xadvance);

    // A glyph's place is in pixels of the page size the description
    // announces, whatever the size of the page's picture (a texture the
    // loader filled has the picture's); without one, of the picture's own.
    const bool announced = description.scaleW != 0 && description.scaleH != 0;
    int skipped = 0;
    for (const bundle::CompiledFontChar& c : description.chars) {
        if (c.page >= _pages.size()) {
            ++skipped;
            continue;
        }
        const spNativeTexture& texture = _pages[c.page].texture;
        const float rw = reciprocal(announced ? description.scaleW : texture ? texture->getWidth() : 0);
        const float rh = reciprocal(announced ? description.scaleH : texture ? texture->getHeight() : 0);
        Glyph glyph;
        glyph.src = RectF(c.x * rw, c.y * rh, c.width * rw, c.height * rh);
        glyph.size = Vector2(c.width, c.height);
        glyph.offset = Vector2(c.xoffset, c.yoffset);
        glyph.advance = Vector2(c.xadvance, c.next);
        if (isDigit(c.code) && c.xadvance < widestDigit) {
            // Centred in the widest digit's cell.
            glyph.offset.x += (widestDigit - c.xadvance) / 2.0f;
            glyph.advance.x = widestDigit;
        }
        glyph.code = c.code;
        glyph.texture = texture;
        _font->addGlyph(glyph);
    }
    if (skipped)
        log::warning("font %s: %d glyphs name a page the font does not have and are left out", _file.c_str(), skipped);
}

bool VekResFontBM::isDistanceField(int& size) const {
    size = _font ? _font->getSize() : 0;
    return _sdf;
}

void VekResFontBM::loadPage(Page& page, LoadResourcesContext* context) {
    if (!context || !page.texture || !page.item || !context->shouldLoad(page.texture))
        return;
    const std::shared_ptr<bundle::CachedFileInfoImage> record = imageRecordOf(*page.item);
    if (!record) {
        log::error("font " + _file + ": page item holds another kind");
        return;
    }
    if (!record->image) {
        std::vector<uint8_t> bytes;
        // A page that cannot be had, or fails its check, decodes to the small
        // transparent image: the font stays usable, its glyphs on that page
        // draw nothing.
        bundle::ResCollector::instance().readCachedFile(*page.item, bytes, ReportError);
        intrusive_ptr<MemoryTexture> decoded(new MemoryTexture());
        // A page that does not decode is named in the decoder's line as the
        // font's description names it.
        decoded->setName(page.item->shownName.empty() ? bundle::ResCollector::instance().getCacheFileName(*page.item)
                                                      : page.item->shownName);
        decoded->initFromBuffer(bytes, !_noPremultiply, _textureFormat);
        record->image = decoded;
    }
    CreateTextureRequest request;
    request.source = record->image;
    request.target = page.texture;
    context->createTexture(request);
    page.texture->registerRestore(&VekResFontBM::restorePage, this);
    // The pixels are not kept once they are on the GPU.
    record->image = nullptr;
}

void VekResFontBM::onLoad(LoadResourcesContext* context) {
    for (Page& page : _pages)
        loadPage(page, context);
}

void VekResFontBM::onUnload() {
    for (Page& page : _pages)
        if (page.texture)
            page.texture->release();
}

void VekResFontBM::restorePage(Restorable* restorable, void* userData) {
    auto* self = static_cast<VekResFontBM*>(userData);
    for (Page& page : self->_pages)
        if (static_cast<Restorable*>(page.texture.get()) == restorable) {
            self->loadPage(page, LoadResourcesContext::restoreContext());
            return;
        }
}

}  // namespace engine
