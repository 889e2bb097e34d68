#pragma once
// The engine's bitmap font resource: a font description in the BMFont layout
// (text ".fnt" or its XML form) plus one image per page. The description is
// read at creation, so glyph metrics exist before any pixels are loaded;
// page textures are loaded, released and restored through load contexts.
#include <memory>
#include <string>
#include <vector>

#include "engine/render/native_texture.h"
#include "engine/render/texture_format.h"
#include "engine/res/res_font.h"
#include "engine/res/resource_build_context.h"

namespace engine {

class Font;
struct BMFontDescription;

class ResFontBM : public ResFont {
public:
    struct FontPage {
        std::string file;
        spNativeTexture texture;
        // The page size the description announced (0 x 0: taken from the image).
        int width = 0;
        int height = 0;
    };

    ResFontBM();
    ~ResFontBM() override;

    // Reads the description: with a build context the element's "file",
    // "id", "downsample" and "premultiplied_alpha" (and the meta "sf"),
    // without one the file already set. `prebuilt` takes the description
    // from the prebuilt folder (element "bmfc_font").
    void loadDescription(ResourceBuildContext* context, bool distanceField, bool prebuilt, int downsample);
    void appendPage(int width, int height, const std::string& folder, const std::string& file);

    void initFromFile(const std::string& path, bool premultipliedAlpha);
    void initDistanceFieldFromFile(const std::string& path, int downsample);

    const Font* getFont(const char* name = nullptr, int size = 0) const override;
    bool isDistanceField(int& size) const override;

    void onLoad(LoadResourcesContext* context) override;
    void onUnload() override;

    const std::vector<FontPage>& getPages() const { return _pages; }
    const std::string& getFile() const { return _file; }
    TextureFormat getFormat() const { return _format; }
    bool getPremultipliedAlpha() const { return _premultipliedAlpha; }

    // The creators of the resource elements "font", "bmfc_font" and "sdfont".
    static intrusive_ptr<Resource> createFont(ResourceBuildContext& context);
    static intrusive_ptr<Resource> createPrebuiltFont(ResourceBuildContext& context);
    static intrusive_ptr<Resource> createDistanceFieldFont(ResourceBuildContext& context);
    // Registers / removes those three element types.
    static void registerTypes();
    static void unregisterTypes();

private:
    void parseDescription(const std::string& resourceName, int downsample, ResourceBuildContext* context);
    void buildFont(const BMFontDescription& description, const std::string& resourceName, int downsample,
                   ResourceBuildContext* context);
    void loadPage(FontPage& page, LoadResourcesContext* context);
    static void restorePage(Restorable* restorable, void* userData);

    std::vector<FontPage> _pages;
    std::unique_ptr<Font> _font;
    bool _sdf = false;
    TextureFormat _format = TextureFormat::R8G8B8A8;
    std::string _file;
    bool _premultipliedAlpha = false;
};

using spResFontBM = intrusive_ptr<ResFontBM>;

}  // namespace engine
