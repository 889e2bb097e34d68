#pragma once
// An atlas built while the description is read: every "image" child is
// decoded, cut into frames, trimmed to its opaque pixels, packed into atlas
// textures with padding and edge copies, and registered as one animation,
// with 1-bit hit-test masks for the frames. Loading and unloading do
// nothing: the textures are made during the build and live as long as the
// resource.
#include <string>
#include <vector>

#include "engine/render/memory_texture.h"
#include "engine/res/atlas_packer.h"
#include "engine/res/res_atlas.h"

namespace engine {

// Default size of atlas textures when the element gives none.
inline constexpr int kDefaultAtlasWidth = 2048;
inline constexpr int kDefaultAtlasHeight = 2048;
// Largest side an atlas element may ask for.
inline constexpr int kMaxAtlasSide = 8192;

// One build's open atlas texture, its pixels so far and its packer.
struct AtlasBuildState {
    spNativeTexture texture;
    MemoryTexture image;
    AtlasPacker packer;
};

class ResAtlasGeneric : public ResAtlas {
public:
    ResAtlasGeneric();

    // Builds the atlas from the context's "atlas" element; once, right
    // after construction.
    void buildAtlases(ResourceBuildContext& context);

    void onLoad(LoadResourcesContext* context) override;
    void onUnload() override;

    // Atlas textures started by the latest build.
    int getStartedTextures() const { return _current; }

    // Opens an atlas texture of that size; hands the open one to the load context.
    void startAtlasTexture(int width, int height, TextureFormat format, AtlasBuildState& state, const std::string& name);
    void finishAtlasTexture(AtlasBuildState& state, bool linearFilter, bool clampToEdge);

private:
    int _current = 0;
    // Size of the used part each finished texture was created with, by
    // texture, so that frames become relative to it even if the creation
    // on the main thread did not happen.
    std::vector<std::pair<NativeTexture*, Rect>> _finishedSizes;
};

}  // namespace engine
