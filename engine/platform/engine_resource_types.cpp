/*
 * Keeps the engine's resource element names and their creator functions in one constant table that
 * both registration and removal walk, so a type added to the table is also taken out again without
 * a second list to maintain.
 */
#include "engine/platform/engine_resource_types.h"

#include "engine/res/res_atlas.h"
#include "engine/res/res_buffer.h"
#include "engine/res/res_font_bm.h"
#include "engine/res/res_starling_atlas.h"
#include "engine/res/resources.h"

namespace engine::platform {
namespace {

struct TypeEntry {
    const char* name;
    ResourceCreator creator;
};

// The element names in their fixed order of registration.
const TypeEntry kEngineTypes[] = {
    {"atlas", &createAtlasResource},
    {"buffer", &createBufferResource},
    {"font", &ResFontBM::createFont},
    {"bmfc_font", &ResFontBM::createPrebuiltFont},
    {"sdfont", &ResFontBM::createDistanceFieldFont},
    {"starling", &createStarlingResource},
};

}  // namespace

void registerEngineResourceTypes() {
    for (const TypeEntry& entry : kEngineTypes)
        Resources::addResourceType(entry.creator, entry.name);
}

void unregisterEngineResourceTypes() {
    // Removal goes by the name alone; the creator is not needed again.
    for (const TypeEntry& entry : kEngineTypes)
        Resources::removeResourceType(entry.name);
}

}  // namespace engine::platform
