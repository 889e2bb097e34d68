// The post-processing effect base on a real GL context: it takes over the
// actor's material while it runs, renders the actor's subtree into a cached
// target at the next frame step (positioned by the actor's bounds, or the
// whole display), and gives the material back.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/core_state.h"
#include "engine/render/post_process_targets.h"
#include "engine/render/std_renderer.h"
#include "engine/scene/actor.h"
#include "engine/scene/actors/color_rect_sprite.h"
#include "engine/scene/draw/post_process.h"
#include "engine/scene/draw/std_material.h"
#include "tests/support/display_required.h"
#include "tests/support/gl/gl_test_context.h"

namespace engine {
namespace {

using test::GlDrawing;
using test::GlKind;

// Keeps what the last render left in the target.
class CapturingEffect : public TweenPostProcess {
public:
    using TweenPostProcess::TweenPostProcess;
    // Copies the pixels out at once, so the tests can look at them after the target has been
    // reused or released.
    void afterRender() override {
        ++renders;
        const spNativeTexture& target = getState().target;
        width = target->getWidth();
        pixels = test::readTexture(unsigned(target->getHandle()), target->getWidth(), target->getHeight());
    }
    Color pixel(int x, int y) const {
        // Rows are as wide as the target, not as the rendered area: with a 256 wide target, pixel
        // (2, 1) starts at byte (256 + 2) * 4 = 1032. Valid only after a render has filled the
        // pixels, hence the ASSERT on renders before the probes.
        const size_t at = size_t((y * width + x) * 4);
        return Color(pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]);
    }

    int renders = 0;
    int width = 0;
    std::vector<uint8_t> pixels;
};

class PostProcessEffectTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!drawing.ok())
            VEK_SKIP_WITHOUT_DISPLAY(drawing.error());
        // The renderer has to exist before the material, which is built on it and then becomes the
        // standard one.
        STDRenderer::setInstance(new STDRenderer());
        material = new STDMaterial(STDRenderer::instance());
        Material::setStandard(material);
        core::setDrawableSize(64, 48);

        // The two positions add up, so the sprite covers (14, 9) to (22, 15) on the 64 x 48
        // display. The expected rectangles below derive from this.
        root = new Actor;
        root->setPosition(10.0f, 5.0f);
        sprite = new ColorRectSprite;
        sprite->setPosition(4.0f, 4.0f);
        sprite->setSize(8.0f, 6.0f);
        sprite->setColor(Color(255, 0, 0, 255));
        root->addChild(sprite);
    }
    void TearDown() override {
        // TearDown also runs after SetUp has skipped, and then nothing was created that could be
        // taken down.
        if (!drawing.ok())
            return;
        // The order matters: queued tasks and cached targets go first, then the actors. The global
        // material pointers are cleared before the material is deleted, and the material goes
        // before the renderer it was built on.
        resetPostProcessing();
        sprite = nullptr;
        root = nullptr;
        Material::setCurrent(nullptr);
        Material::setStandard(nullptr);
        delete material;
        delete STDRenderer::instance();
        STDRenderer::setInstance(nullptr);
        drawing.driver().setRenderTarget(nullptr);
        core::setDrawableSize(0, 0);
    }

    // Declared first and so destroyed last: the GL context outlives the other members.
    GlDrawing drawing{GlKind::es};
    STDMaterial* material = nullptr;
    spActor root;
    intrusive_ptr<ColorRectSprite> sprite;
};

TEST_F(PostProcessEffectTest, TakesTheMaterialAndGivesItBack) {
    Material other;
    sprite->setMaterial(&other);
    intrusive_ptr<CapturingEffect> effect = new CapturingEffect;
    // The effect is itself a material and stands in the actor's material slot while it runs; the
    // one it displaced is remembered for end().
    effect->start(*sprite);
    EXPECT_EQ(sprite->getMaterial(), effect.get());
    EXPECT_EQ(effect->getPreviousMaterial(), &other);
    effect->end(*sprite);
    EXPECT_EQ(sprite->getMaterial(), &other);
}

TEST_F(PostProcessEffectTest, EndLeavesAMaterialSetSinceAlone) {
    Material other;
    intrusive_ptr<CapturingEffect> effect = new CapturingEffect;
    effect->start(*sprite);
    sprite->setMaterial(&other);
    // end() restores the earlier material only while the actor still carries the effect. Restoring
    // regardless would overwrite what was set in the meantime.
    effect->end(*sprite);
    EXPECT_EQ(sprite->getMaterial(), &other);
}

TEST_F(PostProcessEffectTest, StartOnAnotherActorGivesTheFirstOneItsMaterialBack) {
    intrusive_ptr<CapturingEffect> effect = new CapturingEffect;
    effect->start(*sprite);
    effect->update(*sprite, 0.0f, UpdateState());
    // Starting on a second actor ends the effect on the first: its material returns to null and
    // the task queued for it is withdrawn, so the next run cannot render the wrong actor.
    effect->start(*root);
    EXPECT_EQ(sprite->getMaterial(), nullptr);
    EXPECT_EQ(root->getMaterial(), effect.get());
    EXPECT_FALSE(isPostProcessTaskQueued(effect.get()));
    EXPECT_EQ(effect->getActor(), root.get());
}

TEST_F(PostProcessEffectTest, RendersTheSubtreeAroundItsBounds) {
    intrusive_ptr<CapturingEffect> effect = new CapturingEffect(PostProcessOptions());
    effect->getState().format = TextureFormat::R8G8B8A8;
    effect->start(*sprite);
    // Counted after start(), so the difference below comes from the queued task alone.
    const int refs = sprite->getRefCounter();
    effect->update(*sprite, 0.5f, UpdateState());
    EXPECT_TRUE(isPostProcessTaskQueued(effect.get()));
    EXPECT_EQ(sprite->getRefCounter(), refs + 1) << "the queued task holds the actor";

    // Runs the queue, which also drops the reference each task held on its actor.
    runPostProcessTasks();
    EXPECT_EQ(sprite->getRefCounter(), refs);
    EXPECT_FLOAT_EQ(effect->getProgress(), 0.5f);
    ASSERT_EQ(effect->renders, 1);

    // Bounds (14, 9, 8, 6) grown by the extend of 2 on every side, plus one.
    EXPECT_EQ(effect->getState().screen, Rect(12, 7, 13, 11));
    // The target is far larger than the 13 x 11 area that is used, so readers must go by the
    // screen rectangle and not by the texture's size.
    EXPECT_EQ(effect->getState().target->getWidth(), 256);
    const AffineTransform& inverse = effect->getState().inverseTransform;
    // The inverse transform takes display positions back into the sprite's own space, whose origin
    // lies at (14, 9).
    EXPECT_FLOAT_EQ(inverse.x, -14.0f);
    EXPECT_FLOAT_EQ(inverse.y, -9.0f);

    struct Probe {
        int x, y;
        bool red;
    };
    // Target pixel (0, 0) is display (12, 7), so the sprite fills x 2..9 and y 2..7. The first two
    // probes are its opposite corners; the last four lie one pixel outside on each side.
    const Probe probes[] = {{2, 2, true}, {9, 7, true}, {5, 4, true}, {1, 2, false},
                            {10, 2, false}, {2, 1, false}, {2, 8, false}};
    for (const Probe& p : probes) {
        const Color c = effect->pixel(p.x, p.y);
        if (p.red)
            EXPECT_EQ(c, Color(255, 0, 0, 255)) << p.x << "," << p.y;
        else
            EXPECT_EQ(c.a(), 0) << p.x << "," << p.y;
    }
}

TEST_F(PostProcessEffectTest, FullScreenRendersTheDisplayRectangle) {
    intrusive_ptr<CapturingEffect> effect = new CapturingEffect(PostProcessOptions().fullScreen());
    effect->getState().format = TextureFormat::R8G8B8A8;
    effect->start(*sprite);
    effect->update(*sprite, 0.0f, UpdateState());
    runPostProcessTasks();
    ASSERT_EQ(effect->renders, 1);
    EXPECT_EQ(effect->getState().screen, Rect(0, 0, 64, 48));
    // Drawn at its place on the display.
    EXPECT_EQ(effect->pixel(14, 9), Color(255, 0, 0, 255));
    EXPECT_EQ(effect->pixel(21, 14), Color(255, 0, 0, 255));
    EXPECT_EQ(effect->pixel(13, 9).a(), 0);
    EXPECT_EQ(effect->pixel(22, 14).a(), 0);
}

TEST_F(PostProcessEffectTest, ActorOffTheDisplayIsNotRendered) {
    // The sprite then starts at (504, 504), so no part of it meets the display and no target is
    // even acquired.
    root->setPosition(500.0f, 500.0f);
    intrusive_ptr<CapturingEffect> effect = new CapturingEffect;
    effect->start(*sprite);
    effect->update(*sprite, 0.0f, UpdateState());
    runPostProcessTasks();
    EXPECT_EQ(effect->renders, 0);
    EXPECT_FALSE(effect->getState().target);
}

TEST_F(PostProcessEffectTest, RenderOnceRendersWhileTheTargetIsMissingAndIsNotClipped) {
    root->setPosition(60.0f, 40.0f);  // partly beyond the 64 x 48 display
    intrusive_ptr<CapturingEffect> effect = new CapturingEffect(PostProcessOptions().renderOnce());
    effect->start(*sprite);
    // The first frame renders because there is no target yet; the second finds one and leaves it
    // as it is.
    for (int frame = 0; frame < 2; ++frame) {
        effect->update(*sprite, 0.0f, UpdateState());
        runPostProcessTasks();
    }
    EXPECT_EQ(effect->renders, 1);
    // The sprite starts at (64, 44), so the grown area begins at (62, 42) and reaches x = 75 and y
    // = 53. It keeps its full 13 x 11 although the display ends at 64 x 48.
    EXPECT_EQ(effect->getState().screen, Rect(62, 42, 13, 11));

    // A reset takes the target's GL texture: the next frame renders again.
    resetPostProcessing();
    effect->update(*sprite, 0.0f, UpdateState());
    runPostProcessTasks();
    EXPECT_EQ(effect->renders, 2);
}

TEST_F(PostProcessEffectTest, QueuedTwiceInAFrameRendersOnce) {
    intrusive_ptr<CapturingEffect> effect = new CapturingEffect;
    effect->start(*sprite);
    effect->update(*sprite, 0.2f, UpdateState());
    // The effect is already queued, so this call must not add a second entry for it.
    effect->update(*sprite, 0.4f, UpdateState());
    runPostProcessTasks();
    EXPECT_EQ(effect->renders, 1);
}

TEST_F(PostProcessEffectTest, DestructionLeavesTheListAndGivesTheMaterialBack) {
    const int refs = sprite->getRefCounter();
    intrusive_ptr<CapturingEffect> effect = new CapturingEffect;
    effect->start(*sprite);
    effect->update(*sprite, 0.0f, UpdateState());
    CapturingEffect* raw = effect.get();
    // This releases the last reference, so the queue must not own the effect. The raw pointer
    // serves only as a key for the lookup and must not be dereferenced from here on.
    effect = nullptr;
    EXPECT_FALSE(isPostProcessTaskQueued(raw));
    EXPECT_EQ(sprite->getMaterial(), nullptr);
    EXPECT_EQ(sprite->getRefCounter(), refs);
    // An entry left behind would make this call use the destroyed effect.
    runPostProcessTasks();
}

}  // namespace
}  // namespace engine
