#include "engine/ext/vek_res_font.h"

#include "engine/res/load_context.h"

namespace engine {

VekResFont::VekResFont() = default;

VekResFont::~VekResFont() { onUnload(); }

NativeTexture* VekResFont::getTexture(int page) const {
    if (page < 0 || size_t(page) >= _textures.size())
        return nullptr;
    return _textures[size_t(page)].get();
}

void VekResFont::onLoad(LoadResourcesContext* context) {
    onUnload();
    for (size_t page = 0; page < _data.pages.size(); ++page) {
        spNativeTexture texture = newNativeTexture();
        _textures.push_back(texture);
        loadPage(page, texture, context);
        texture->registerRestore(&VekResFont::restorePage, this);
    }
}

void VekResFont::loadPage(size_t page, const spNativeTexture& texture, LoadResourcesContext* context) {
    PageImage source = _pageSource ? _pageSource(page) : PageImage();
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
    for (size_t page = 0; page < self->_textures.size(); ++page)
        if (static_cast<Restorable*>(self->_textures[page].get()) == restorable) {
            self->loadPage(page, self->_textures[page], LoadResourcesContext::restoreContext());
            return;
        }
}

}  // namespace engine
