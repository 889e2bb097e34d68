/*
 * Enters and removes the creators of the "atlas", "buffer" and "starling" elements; they must be
 * registered before a description is read, as elements of unknown type are skipped.
 */
#include "engine/res/res_atlas.h"
#include "engine/res/res_buffer.h"
#include "engine/res/res_starling_atlas.h"
#include "engine/res/resources.h"

namespace engine {

void Resources::registerStandardTypes() {
    addResourceType(&createAtlasResource, "atlas");
    addResourceType(&createBufferResource, "buffer");
    addResourceType(&createStarlingResource, "starling");
}

void Resources::unregisterStandardTypes() {
    removeResourceType("atlas");
    removeResourceType("buffer");
    removeResourceType("starling");
}

}  // namespace engine
