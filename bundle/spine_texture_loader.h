#pragma once
// Gives atlas pages their textures: each page is an image item of the bundle
// under the page options, decoded once and uploaded once; every atlas over
// the page shares the one counted texture, and each page holds one reference.
// Records the paths it was given (pageNames) so the atlas item can list them.
// Main thread only.
#include <string>
#include <vector>

#include "bundle/res_collector_prop.h"
#include "spine/atlas.h"

namespace bundle {

class SpineTextureLoader : public spine::TextureLoader {
public:
    static SpineTextureLoader& instance();
    // Never trimmed, lossless, unscaled, with alpha.
    static const ResCollectorProp& pageOptions();

    // A page missing from the bundle throws std::logic_error ("res").
    void load(spine::AtlasPage& page, const std::string& path) override;
    void unload(void* rendererObject) override;

    std::vector<std::string> pageNames;
};

}  // namespace bundle
