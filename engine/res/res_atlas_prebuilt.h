#pragma once
// An atlas whose textures an offline tool packed: the frame placement, the
// texture sizes and the hit-test masks come from the prebuilt meta
// description next to the resource description. Complete when constructed:
// textures are declared (size and format, no GPU object) and animations
// exist; loading creates the GPU objects.
#include "engine/res/res_atlas.h"

namespace engine {

class ResAtlasPrebuilt : public ResAtlas {
public:
    explicit ResAtlasPrebuilt(ResourceBuildContext& context);
};

}  // namespace engine
