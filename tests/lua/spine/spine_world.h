#pragma once
// The world the skeletal animation scripts run in: the resource tests'
// fixture bundle with "anim/hero.atlas" (one 8 x 8 red page "anim/hero.png"
// with the region "body"), the skeleton "anim/hero.json" (bones root and arm,
// the slot "body" showing the region, animations "idle" of 1 s and "wave" of
// 2 s), the same names with other extensions ("anim/hero.Json",
// "anim/hero.SKEL" in the binary form with one animation "idle",
// "anim/hero.bin"), a file that is no skeleton ("anim/broken.json"), one of
// 400,000 nested arrays ("anim/deep.json"), an atlas whose page is
// missing ("anim/lost.atlas"), the hero's atlas with its page named
// "./hero.png" ("anim/dot.atlas"), "../anim/hero.png" ("anim/up.atlas") and
// "sub//../hero.png" ("anim/twice.atlas"), and one whose page lies above the
// top folder, "../../hero.png" ("anim/above.atlas").
#include "tests/lua/res/res_world.h"

namespace spine_test {

class SpineWorld : public res_test::ResWorld {
protected:
    loader_test::TestBundle bundle() const override;
    void makeSpineWorld() { makeWorldIn(VEK_SPINE_SCRIPTS); }
};

}  // namespace spine_test
