#pragma once
// Shared helpers of the standard-actor tests: an atlas stand-in that counts
// its loads, animations cut into frames without textures, and hit-test
// masks built from text rows.
#include <string>
#include <vector>

#include "engine/res/animation_frame.h"
#include "engine/res/res_anim.h"
#include "engine/res/resource.h"

namespace actors_test {

// A resource that counts its loads as atlases do.
class CountingAtlas : public engine::Resource {
public:
    CountingAtlas() { setUseLoadCounter(true); }
    void onLoad(engine::LoadResourcesContext*) override { ++loads; }
    void onUnload() override { ++unloads; }
    int loads = 0;
    int unloads = 0;
};

// An animation of `columns` x `rows` frames of size w x h owned by the
// atlas; the frames carry no texture.
engine::intrusive_ptr<engine::ResAnim> makeAnim(engine::Resource* atlas, int columns, int rows, float w = 10,
                                                float h = 10);

// A mask from rows of '#' (set) and '.' (clear) cells, with the given row
// pitch in bytes (0: the smallest that holds the row). The bytes live in
// `storage`, which must outlive the view.
engine::HitTestData makeMask(const std::vector<std::string>& rows, std::vector<uint8_t>& storage, int pitch = 0);

}  // namespace actors_test
