#pragma once
// The bitmap font of the bundle: its description is a font item in the
// compiled form, its pages are image items. The description is turned into
// a glyph table when its item arrives; the pages, fetched ahead of it, are
// uploaded as GPU textures through the load context and restored after a
// loss of the GL context. Pages are distance fields on this path, uploaded
// as one 8-bit channel without premultiplied alpha, and the digits share
// one advance so that numbers do not jitter as they change. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "bundle/compiled_bundle.h"
#include "bundle/compiled_font_description.h"
#include "engine/render/native_texture.h"
#include "engine/render/texture_format.h"
#include "engine/res/font.h"
#include "engine/res/res_font.h"

namespace engine {

class VekResFontBM : public ResFont {
public:
    struct Page {
        std::shared_ptr<bundle::CompiledResInfoItem> item;
        spNativeTexture texture;
    };

    VekResFontBM();
    ~VekResFontBM() override;

    // Before the description arrives: makes the item's page images its
    // dependencies (found with the fixed page options) and asks the loader
    // for them, so that they are fetched meanwhile. A page that is not an
    // image item of the bundle throws.
    void beforeLoad(const std::shared_ptr<bundle::CompiledResInfoItem>& item);
    // Builds the glyph table and the (empty) page textures from the delivered
    // description item. A description that cannot be had, or fails its
    // check, leaves a font without glyphs (logged); a glyph on a page the
    // description lacks is left out (logged). Throws when a page name is not
    // an image item of the bundle.
    void loadFromItem(const std::shared_ptr<bundle::CompiledResInfoItem>& item);
    // The glyph table of a description, for a font whose pages are known
    // (loadFromItem's last step; exposed for its tests).
    void buildFont(const bundle::CompiledFontDescription& description);

    const Font* getFont(const char* name = nullptr, int size = 0) const override { return _font.get(); }
    bool isDistanceField(int& size) const override;

    // Uploads every page still to be loaded through the context.
    void onLoad(LoadResourcesContext* context) override;
    // Releases the pages' GPU objects; pages, textures and glyphs stay.
    void onUnload() override;

    const std::vector<std::string>& getPageFiles() const { return _pageFiles; }
    const std::vector<Page>& getPages() const { return _pages; }
    const std::string& getFile() const { return _file; }
    TextureFormat getTextureFormat() const { return _textureFormat; }

private:
    void loadPage(Page& page, LoadResourcesContext* context);
    static void restorePage(Restorable* restorable, void* userData);

    std::vector<std::string> _pageFiles;
    std::vector<Page> _pages;
    std::unique_ptr<Font> _font;
    bool _sdf = false;
    TextureFormat _textureFormat = TextureFormat::R8G8B8A8;
    std::string _file;
    bool _noPremultiply = false;
};

using spVekResFontBM = intrusive_ptr<VekResFontBM>;

}  // namespace engine
