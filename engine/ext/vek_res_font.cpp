/*
 * Holds the GPU textures of a font's pages and keeps them fillable. Loading walks the page names
 * in order, asks the page source for each page and either adopts the texture it hands over or has
 * the context create one from the image. Every texture is registered for restoring with this
 * object as the callback's data, so a restore runs the same fill step again for the one page
 * concerned.
 */
#include "engine/ext/vek_res_font.h"

#include "engine/res/load_context.h"

namespace engine {

VekResFont::VekResFont() = default;

// The registered callbacks carry a bare pointer to this font, so they must be withdrawn before it
// goes.
VekResFont::~VekResFont() { onUnload(); }

NativeTexture* VekResFont::getTexture(int page) const {
    if (page < 0 || size_t(page) >= _textures.size())
        return nullptr;
    return _textures[size_t(page)].get();
}

void VekResFont::onLoad(LoadResourcesContext* context) {
    // Textures are appended below, so a repeated load must start from an empty list to keep index
    // equal to page.
    onUnload();
    for (size_t page = 0; page < _data.pages.size(); ++page) {
        PageImage source = _pageSource ? _pageSource(page) : PageImage();
        spNativeTexture texture = source.texture ? source.texture : newNativeTexture();
        _textures.push_back(texture);
        if (source.texture) {
            if (!source.name.empty())
                texture->setName(source.name);
        } else {
            fillPage(std::move(source), texture, context);
        }
        texture->registerRestore(&VekResFont::restorePage, this);
    }
}

void VekResFont::fillPage(PageImage source, const spNativeTexture& texture, LoadResourcesContext* context) {
    if (!source.image)
        source.image = new MemoryTexture();
    if (!source.name.empty())
        texture->setName(source.name);
    CreateTextureRequest request;
    request.source = source.image;
    request.target = texture;
    if (context)
        context->createTexture(request);
}

void VekResFont::onUnload() {
    for (const spNativeTexture& texture : _textures) {
        texture->unregisterRestore();
        texture->release();
    }
    _textures.clear();
}

void VekResFont::restorePage(Restorable* restorable, void* userData) {
    auto* self = static_cast<VekResFont*>(userData);
    // The callback receives only the texture, and its position in the list gives back the page
    // number the source needs.
    for (size_t page = 0; page < self->_textures.size(); ++page)
        if (static_cast<Restorable*>(self->_textures[page].get()) == restorable) {
            // The page source decodes the page's file again: the texture
            // it may have handed over first is this one, emptied.
            PageImage source = self->_pageSource ? self->_pageSource(page) : PageImage();
            source.texture = nullptr;
            self->fillPage(std::move(source), self->_textures[page], LoadResourcesContext::restoreContext());
            return;
        }
}

}  // namespace engine
