#pragma once
// The program's own font as a resource: its glyph and page tables
// (VekFontData) and one GPU texture per page. The font does not know where
// its page images come from: whoever fills it (the bundle's font items)
// gives it a page source, asked for each page's decoded image when the font
// is loaded and again after a loss of the GL context; the decoded pixels
// are not kept once they are on the GPU. It offers no engine Font: only the
// tagged text field draws with it. Main thread only.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/ext/vek_font_data.h"
#include "engine/render/memory_texture.h"
#include "engine/render/native_texture.h"
#include "engine/res/missing_glyphs.h"
#include "engine/res/res_font.h"

namespace engine {

class VekResFont : public ResFont {
public:
    struct PageImage {
        intrusive_ptr<MemoryTexture> image;  // null: the page gets an empty texture
        spNativeTexture texture;             // already on the GPU: taken as it is, instead of the image
        std::string name;                    // the texture's name
    };
    // The decoded image (or the texture) of page n (0 to the page count - 1).
    using PageSource = std::function<PageImage(size_t page)>;

    VekResFont();
    ~VekResFont() override;

    VekFontData& getData() { return _data; }
    const VekFontData& getData() const { return _data; }

    void setPageSource(PageSource source) { _pageSource = std::move(source); }

    // The texture of a page; null outside 0 to count - 1 or while not loaded.
    NativeTexture* getTexture(int page) const;
    size_t getTextureCount() const { return _textures.size(); }

    const Font* getFont(const char* name = nullptr, int size = 0) const override { return nullptr; }

    // Tells, once per character, that a layout met a character the font
    // lacks and what it shows instead (missing_glyphs.h); a font whose
    // tables have not arrived yet lacks nothing in particular.
    void noteMissing(uint32_t code, const char* instead) const {
        if (!_data.glyphs.empty())
            _missing.met(shownName(), code, instead);
    }

    // Makes one texture per page name, from the page source, through the
    // context (after releasing the former ones).
    void onLoad(LoadResourcesContext* context) override;
    // Releases the textures' GPU objects and drops them; the tables stay.
    void onUnload() override;

private:
    void fillPage(PageImage source, const spNativeTexture& texture, LoadResourcesContext* context);
    static void restorePage(Restorable* restorable, void* userData);

    std::vector<spNativeTexture> _textures;
    VekFontData _data;
    PageSource _pageSource;
    mutable MissingGlyphs _missing;
};

using spVekResFont = intrusive_ptr<VekResFont>;

}  // namespace engine
