#pragma once
// The common base of atlas resources: one or more large textures holding
// the packed images of an "atlas" element, the hit-test mask bytes of those
// images, and loading, releasing and restoring the textures through a load
// context. Prebuilt atlases read their placement from the meta description;
// generic atlases pack their images at load time.
#include <cstdint>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/core/restorable.h"
#include "engine/render/native_texture.h"
#include "engine/render/texture_format.h"
#include "engine/res/resource.h"
#include "engine/res/resource_build_context.h"

namespace engine {

class LoadResourcesContext;
class ResAnim;

class ResAtlas : public Resource {
public:
    struct AtlasTexture {
        spNativeTexture base;
        std::string basePath;
        spNativeTexture alpha;  // null without a separate alpha texture
        std::string alphaPath;
    };

    // The loader every atlas and Starling texture goes through when set.
    using TextureLoadHook = void (*)(const std::string& path, const spNativeTexture& texture, bool linearFilter,
                                     bool clampToEdge, LoadResourcesContext* context);

    ResAtlas();
    ~ResAtlas() override;

    // "linearFilter" and "clamp2edge" of the atlas element, default true.
    void readTextureFlags(pugi::xml_node atlasElement);
    // Declares the textures of one record: sized, no GPU object yet.
    void addAtlasTexture(TextureFormat format, const std::string& basePath, const std::string& alphaPath,
                         int width, int height);

    // The hook when set, else loadTextureFile.
    static void loadTexture(const std::string& path, const spNativeTexture& texture, bool linearFilter,
                            bool clampToEdge, LoadResourcesContext* context);
    // Reads and decodes (premultiplied, in the texture's format) on the
    // calling thread, then creates the texture through the context. A file
    // that cannot be decoded gives the transparent 16 x 16 image.
    static void loadTextureFile(const std::string& path, const spNativeTexture& texture, bool linearFilter,
                                bool clampToEdge, LoadResourcesContext* context);
    static void setTextureLoadHook(TextureLoadHook hook);
    // Restore callback of every texture the atlas loads.
    static void restoreTexture(Restorable* restorable, void* atlas);

    // An animation without frames for an image without file, added to the collection.
    static ResAnim* createEmptyAnim(ResAtlas* atlas, const ResourceXmlCursor& cursor, ResourceBuildContext& context);

    void onLoad(LoadResourcesContext* context) override;
    void onUnload() override;

    bool getLinearFilter() const { return _linearFilter; }
    bool getClampToEdge() const { return _clampToEdge; }
    const std::vector<AtlasTexture>& getAtlasTextures() const { return _textures; }
    const std::vector<uint8_t>& getHitTestBytes() const { return _hitTestBytes; }

protected:
    void registerRestoreOn(const spNativeTexture& texture);

    bool _linearFilter = true;
    bool _clampToEdge = true;
    // Frames hold views into these bytes: never changed after the animations exist.
    std::vector<uint8_t> _hitTestBytes;
    std::vector<AtlasTexture> _textures;
};

using spResAtlas = intrusive_ptr<ResAtlas>;

// The creator of the element "atlas": a prebuilt atlas when the element has
// a meta counterpart, else one packed at load time.
intrusive_ptr<Resource> createAtlasResource(ResourceBuildContext& context);

}  // namespace engine
