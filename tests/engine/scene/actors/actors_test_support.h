#pragma once
// Shared helpers of the standard-actor tests: an atlas stand-in that counts
// its loads, animations cut into frames without textures, hit-test masks
// built from text rows, pointer events handed to a stage as the platform's
// pointer input hands them, and the engine time moved by hand.
#include <string>
#include <vector>

#include "engine/res/animation_frame.h"
#include "engine/res/res_anim.h"
#include "engine/res/resource.h"
#include "engine/scene/stage.h"
#include "engine/scene/touch_event.h"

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

// A pointer event at stage position (x, y) handed to the stage's input path.
void touch(engine::Stage& stage, int type, float x, float y, int pointer = 1);

// Moves the engine time forward by ms (the frame loop's step with the
// platform tick counter read as the tests say).
void advanceTime(uint32_t ms);
// Moves the engine time forward until getTimeMS reads `time`.
void advanceTimeTo(int32_t time);

// One frame: the engine time moves by ms, then the stage updates.
void frame(engine::Stage& stage, int ms = 16);

}  // namespace actors_test
