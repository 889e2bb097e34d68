// Previews of an actor's own drawing: recorded once through the caching
// driver, fitted into 50 x 50 over the checkerboard, and replayed so that
// they look like the actor drawn scaled.
#include <gtest/gtest.h>

#include "debug_test_support.h"
#include "engine/debug/tree_inspector_preview.h"
#include "engine/res/system_resources.h"
#include "engine/scene/actors/sprite.h"

namespace {

using namespace engine;
using debug_test::DeveloperToolsTest;
using test::colourNear;
using test::MaterialScene;

const Color kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kWhite(255, 255, 255);

class Previews : public DeveloperToolsTest {
protected:
    // Stretches a 2 x 2 texture over the asked size, so each quarter of the sprite has its own
    // colour, red at the top left and white at the bottom right. A flipped or shifted preview
    // would then show wrong colours.
    spSprite picture(float w, float h) {
        spSprite sprite(new Sprite());
        sprite->setAnimFrame(MaterialScene::frameOf(scene->texture(2, 2, {kRed, kGreen, kBlue, kWhite}), int(w), int(h)));
        return sprite;
    }
    spTreeInspectorPreview preview(Actor* actor) {
        spTreeInspectorPreview p(new TreeInspectorPreview(system_resources::get()));
        p->capture(actor);
        return p;
    }
};

TEST_F(Previews, FitIntoFiftyUnits) {
    struct Case {
        float w, h;
        Vector2 size;
        float scale;
    };
    // The scale is the smaller of 50 / w and 50 / h, and it may enlarge: 100 x 20 gets 0.5 and
    // becomes 50 x 10, while 10 x 40 gets 1.25 and becomes 12.5 x 50.
    for (const Case& c : {Case{100, 20, {50, 10}, 0.5f}, Case{10, 40, {12.5f, 50}, 1.25f}}) {
        spSprite sprite = picture(c.w, c.h);
        spTreeInspectorPreview p = preview(sprite.get());
        EXPECT_EQ(p->getSize(), c.size) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(p->getPreviewTransform().a, c.scale);
    }
    // A plain actor draws nothing, so there is no area to fit and the preview takes a fixed 50 x
    // 20.
    spActor nothing(new Actor());
    EXPECT_EQ(preview(nothing.get())->getSize(), Vector2(50, 20));
}

TEST_F(Previews, DrawingCornerGoesToTheOrigin) {
    spSprite sprite = picture(50, 25);
    sprite->setPosition(30, 40);
    spTreeInspectorPreview p = preview(sprite.get());
    // The recording includes the actor's own position, so the transform has to take it off again.
    // 50 x 25 already fits at scale 1, which leaves just the shift by (-30, -40).
    EXPECT_EQ(p->getPreviewTransform(), AffineTransform(1, 0, 0, 1, -30, -40));
    EXPECT_EQ(p->getCache().getRecordedArea(), RectF(30, 40, 50, 25));
}

TEST_F(Previews, LookLikeTheActorDrawnScaled) {
    spSprite sprite = picture(40, 40);
    spTreeInspectorPreview p = preview(sprite.get());
    spActor root(new Actor());
    p->setPosition(10, 10);
    root->addChild(p);
    scene->draw(*root);
    std::vector<Color> previewed;
    // Four points 5 units in from the corners, one per colour, and the centre where the colours
    // meet. They are read before the second draw, which goes to the same scene.
    const Vector2 points[] = {{5, 5}, {45, 5}, {5, 45}, {45, 45}, {25, 25}};
    for (const Vector2& at : points)
        previewed.push_back(scene->pixel(int(at.x + 10), int(at.y + 10)));

    // 50 / 40 = 1.25 is the scale the preview chose, so the sprite now covers the same 50 x 50
    // pixels from (10, 10).
    sprite->setScale(1.25f);
    sprite->setPosition(10, 10);
    root->removeChildren();
    root->addChild(sprite);
    scene->draw(*root);
    for (size_t i = 0; i < std::size(points); ++i)
        EXPECT_TRUE(colourNear(previewed[i], scene->pixel(int(points[i].x + 10), int(points[i].y + 10)))) << i;
    EXPECT_TRUE(colourNear(previewed[0], kRed));
    EXPECT_TRUE(colourNear(previewed[3], kWhite));
}

}  // namespace
