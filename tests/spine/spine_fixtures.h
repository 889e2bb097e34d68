#pragma once
// Small skeleton files written for these tests: an atlas of one page with
// three regions, and a skeleton of five bones, three slots (a region, a
// weighted mesh, a clipping polygon), two skins and four animations.
#include <memory>
#include <string>

#include "spine/atlas.h"
#include "spine/skeleton_data.h"

namespace spine::testing {

extern const char* const kFixtureAtlas;
extern const char* const kFixtureSkeletonJson;

// A loader that records the pages it was given and hands out numbered objects.
class RecordingLoader : public TextureLoader {
public:
    void load(AtlasPage& page, const std::string& path) override;
    void unload(void* object) override;
    std::string loaded;    // paths, each followed by ";"
    int unloaded = 0;
    int next = 1;
};

// The fixture read with its atlas (which the caller keeps); fails the test on an error.
std::unique_ptr<SkeletonData> readFixture(const Atlas& atlas);

}  // namespace spine::testing
