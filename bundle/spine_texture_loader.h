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

    // The run-time gives the atlas's folder joined to the page's name as the
    // atlas writes it ("./", "../" and "//" included); the publisher lists
    // the page under the folded name, as it lists a font's pages, so that is
    // the name looked for and recorded. A page missing from the bundle, or
    // one above the bundle's top folder, throws spine::ReadError naming it:
    // the atlas is refused, and the frame goes on.
    void load(spine::AtlasPage& page, const std::string& path) override;
    void unload(void* rendererObject) override;

    std::vector<std::string> pageNames;
};

}  // namespace bundle
