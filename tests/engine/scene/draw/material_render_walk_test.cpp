// A stage drawn for real through the standard material and read back: the
// render walk's nested transforms and opacity, culling of a rotated actor,
// and the letterbox scissor of the stage, which is given back afterwards.
#include <gtest/gtest.h>

#include "engine/core/core_state.h"
#include "engine/render/gl_api.h"
#include "engine/scene/actors/color_rect_sprite.h"
#include "engine/scene/stage.h"
#include "tests/support/gl/std_material_fixture.h"

namespace {

using namespace engine;
using engine::test::colourNear;
using engine::test::GlKind;
using engine::test::MaterialScene;

constexpr int kSize = 100;
const Color kClear(0, 0, 0, 0);
const Color kRed(255, 0, 0), kBlue(0, 0, 255);

spColorRectSprite rect(Actor* parent, float x, float y, float w, float h, const Color& color) {
    spColorRectSprite r(new ColorRectSprite());
    r->setPosition(x, y);
    r->setSize(w, h);
    r->setColor(color);
    parent->addChild(r);
    return r;
}

class StageDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(scene.ok()) << scene.error();
        core::setDrawableSize(kSize, kSize);
        stage = new Stage(false);
    }
    void TearDown() override {
        stage = nullptr;
        core::setDrawableSize(0, 0);
    }

    // The stage draws with the window's projection (y down from the top),
    // which turns the picture over in the target's rows.
    Color at(int x, int y) const { return scene.pixel(x, kSize - 1 - y); }

    void render() {
        stage->render(&kClear, Rect(0, 0, kSize, kSize));
        Material::setCurrent(nullptr);
    }

    MaterialScene scene{GlKind::desktop, kSize, kSize};
    spStage stage;
};

TEST_F(StageDrawing, NestedTransformsPlaceTheQuadWhereTheConversionsSay) {
    spActor group(new Actor());
    group->setPosition(40, 0);
    group->setScale(2);
    stage->addChild(group);
    spColorRectSprite red = rect(group.get(), 10, 10, 20, 20, kRed);  // lands on (60..100, 20..60)
    render();
    const Vector2 inside = red->local2global(Vector2(5, 5));
    EXPECT_TRUE(colourNear(at(int(inside.x), int(inside.y)), kRed));
    EXPECT_TRUE(colourNear(at(65, 25), kRed));
    EXPECT_TRUE(colourNear(at(55, 25), kClear));
    EXPECT_TRUE(colourNear(at(65, 15), kClear));
}

TEST_F(StageDrawing, OpacityMultipliesDownTheTree) {
    spActor group(new Actor());
    group->setAlpha(128);
    stage->addChild(group);
    rect(group.get(), 0, 0, 50, 50, Color(255, 255, 255));
    render();
    const Color drawn = at(10, 10);
    EXPECT_NEAR(drawn.a(), 128, 2);
    EXPECT_NEAR(drawn.r(), 128, 2);
}

TEST_F(StageDrawing, CulledActorTurnedIntoViewIsStillDrawn) {
    // Turned by 45 degrees about (110, 50), its left corner reaches x = 96.
    spColorRectSprite r = rect(stage.get(), 110, 40, 20, 20, kBlue);
    r->setRotation(0.785398f);
    r->setCull(true);
    spColorRectSprite gone = rect(stage.get(), 150, 10, 20, 20, kRed);
    gone->setCull(true);
    render();
    EXPECT_TRUE(colourNear(at(98, 54), kBlue));
}

TEST_F(StageDrawing, ClipOuterAreaCutsTheBarsAndLeavesNoScissorBehind) {
    stage->fitToDisplay({kSize, kSize}, {50, 100});  // viewport (25, 0, 50, 100), scale 1
    stage->setClipOuterArea(true);
    rect(stage.get(), -25, 0, 100, 100, kRed);  // the whole window in stage space
    render();
    EXPECT_TRUE(colourNear(at(50, 50), kRed));
    EXPECT_TRUE(colourNear(at(10, 50), kClear));
    EXPECT_TRUE(colourNear(at(90, 50), kClear));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_F(StageDrawing, ClipOuterAreaFollowsTheHostsOwnPlacementOfTheStage) {
    // Off centre, so a scissor turned the wrong way would cut rows 50..90.
    stage->setSize(100, 40);
    stage->setPosition(0, 10);
    stage->setClipOuterArea(true);
    rect(stage.get(), 0, -10, 100, 100, kRed);
    render();
    EXPECT_TRUE(colourNear(at(50, 30), kRed));
    EXPECT_TRUE(colourNear(at(50, 5), kClear));
    EXPECT_TRUE(colourNear(at(50, 70), kClear));
}

}  // namespace
