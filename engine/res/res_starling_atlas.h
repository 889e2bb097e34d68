#pragma once
// An atlas in the Starling XML layout: one texture image plus a list of
// named sub-textures; each run of equally named sub-textures becomes one
// animation. The texture is declared when the atlas is created (or, when
// its size cannot be read from the image header, made from the decoded
// image through the load context) and loaded, freed and restored with it.
#include <string>

#include "engine/core/restorable.h"
#include "engine/render/native_texture.h"
#include "engine/res/resource.h"
#include "engine/res/resource_build_context.h"

namespace engine {

class ResStarlingAtlas : public Resource {
public:
    ResStarlingAtlas();
    ~ResStarlingAtlas() override;

    // Reads the Starling file, declares the texture and creates the animations.
    void init(ResourceBuildContext& context);

    void onLoad(LoadResourcesContext* context) override;
    void onUnload() override;

    static void restoreTexture(Restorable* restorable, void* atlas);

    const spNativeTexture& getTexture() const { return _texture; }
    const std::string& getImagePath() const { return _imagePath; }

private:
    spNativeTexture _texture;
    std::string _imagePath;
};

// The creator of the element "starling".
intrusive_ptr<Resource> createStarlingResource(ResourceBuildContext& context);

}  // namespace engine
