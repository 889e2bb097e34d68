#pragma once
// The world the extensions' scripts run in: the resource tests' fixture
// bundle with two text fonts added ("fonts/t.vek": "A" and "B" on a white
// page 0 and a red page 1; "fonts/cut.vek": a file that ends inside its
// glyph table), a GL scene and a main script world reading scripts/.
#include "tests/lua/res/res_world.h"
#include "tests/support/display_required.h"

namespace ext_test {

class ExtWorld : public res_test::ResWorld {
protected:
    loader_test::TestBundle bundle() const override;
    void makeExtWorld() { makeWorldIn(VEK_EXT_SCRIPTS); }
};

// The same with its main world made before each case.
class ExtWorldMade : public ExtWorld {
protected:
    void SetUp() override {
        ExtWorld::SetUp();
        if (!vek_test::setUpEnded())
            makeExtWorld();
    }
};

}  // namespace ext_test
