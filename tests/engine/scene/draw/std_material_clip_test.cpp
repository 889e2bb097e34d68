// Clipping actors: the scissor rectangle they compute (intersection with the
// enclosing clip, rounding, the window's flipped origin), nested clips drawn
// for real, and the scissor given back as it was found, even when drawing
// the subtree fails.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include "engine/core/core_state.h"
#include "engine/render/gl_api.h"
#include "engine/render/shader_base_pre.h"
#include "engine/render/video_driver_cache.h"
#include "engine/scene/actors/clip_rect_actor.h"
#include "engine/scene/actors/sprite.h"
#include "tests/support/gl/std_material_fixture.h"

namespace {

using namespace engine;
using engine::test::colourNear;
using engine::test::GlKind;
using engine::test::MaterialScene;

// Transparent black is what the probes expect wherever no actor was drawn.
const Color kClear(0, 0, 0, 0);
const Color kWhite(255, 255, 255), kGreen(0, 255, 0);

// Records every scissor it is given and answers with the last one.
class ScissorRecorder : public VideoDriverCache {
public:
    // Leaves rect unwritten while scissoring is off, so a caller may use it only when the result
    // is true.
    bool getScissorRect(Rect& rect) const override {
        if (current)
            rect = *current;
        return current.has_value();
    }
    // A null pointer means scissoring off and is kept as an empty optional. The base class is not
    // called, so the history holds both the rectangles set and the restores, in call order.
    void setScissorRect(const Rect* rect) override {
        current = rect ? std::optional<Rect>(*rect) : std::nullopt;
        history.push_back(current);
    }
    std::optional<Rect> current;
    std::vector<std::optional<Rect>> history;
};

// Clip actors render through the recorder here, so these tests check the scissor calls and not
// pixels. Members are destroyed in reverse order: the material goes before its renderer, the
// renderer before the recorder, and the GL context last.
class ClipScissor : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl.ok()) << gl.error();
        // The height of 300 is what the window case below is flipped against.
        core::setDrawableSize(200, 300);
    }

    // Draws a clip actor with one child under a root clip of (0, 0, 100, 100).
    void drawClip(const RectF& actorRect) {
        spClipRectActor clip(new ClipRectActor());
        clip->setPosition(actorRect.getX(), actorRect.getY());
        clip->setSize(actorRect.getWidth(), actorRect.getHeight());
        clip->addChild(spActor(new Actor()));
        // The state keeps only a pointer to this rectangle, so it has to live until render
        // returns.
        const RectF rootClip(0, 0, 100, 100);
        RenderState state;
        state.clip = &rootClip;
        state.material = &material;
        // The current material is shared state outside the fixture. It is cleared before the draw
        // to start from a known point, and again afterwards because the material is a member that
        // dies with the test.
        Material::setCurrent(nullptr);
        clip->render(state);
        Material::setCurrent(nullptr);
    }

    test::GlDrawing gl{GlKind::desktop};
    ScissorRecorder recorder;
    STDRenderer renderer{&recorder};
    STDMaterial material{&renderer};
};

TEST_F(ClipScissor, TheIntersectionBecomesTheScissor) {
    struct Case {
        const char* name;
        RectF actor;
        bool toTexture;
        Rect expected;
    };
    // The actor spans 50 to 150 on both axes and the root clip ends at 100, which leaves (50, 50,
    // 50, 50). Its lower edge is 100 below the top, so in the window its GL y is 300 - 100 = 200;
    // a render target keeps y = 50.
    const Case cases[] = {
        // Window: GL's origin is bottom left, drawable height 300.
        {"window", RectF(50, 50, 100, 100), false, Rect(50, 300 - 100, 50, 50)},
        {"render target", RectF(50, 50, 100, 100), true, Rect(50, 50, 50, 50)},
        // 10.995 + 0.01 truncates to 11.
        {"rounding", RectF(10.995f, 0, 20, 20), true, Rect(11, 0, 20, 20)},
    };
    // The expected rectangles reach past 8 x 8, so the target's size plays no part in them; only
    // its being set matters.
    spNativeTexture target = gl.driver().createTexture();
    target->init(8, 8, TextureFormat::R8G8B8A8, true);
    for (const Case& c : cases) {
        recorder.setRenderTarget(c.toTexture ? target : spNativeTexture());
        // Emptied after the target is chosen, so that entries 0 and 1 belong to this case's draw.
        recorder.history.clear();
        drawClip(c.actor);
        // One call sets the intersection and one restores what was found. The count is asserted
        // because the lines below index the history.
        ASSERT_EQ(recorder.history.size(), 2u) << c.name;
        ASSERT_TRUE(recorder.history[0].has_value()) << c.name;
        EXPECT_EQ(*recorder.history[0], c.expected) << c.name;
        EXPECT_FALSE(recorder.history[1].has_value()) << c.name << ": scissoring was off before";
    }
    recorder.setRenderTarget(nullptr);
}

TEST_F(ClipScissor, AnEmptyIntersectionDrawsNothingAndKeepsTheScissor) {
    recorder.setScissorRect(nullptr);
    const Rect before(1, 2, 3, 4);
    recorder.setScissorRect(&before);
    recorder.history.clear();
    recorder.clearRecording();
    drawClip(RectF(150, 150, 20, 20));
    // The actor starts at 150, beyond the root clip's edge at 100. The one call allowed is the one
    // handing back (1, 2, 3, 4); an empty rectangle must not reach the driver.
    ASSERT_EQ(recorder.history.size(), 1u);
    EXPECT_EQ(recorder.history.back(), std::optional<Rect>(before));
}

// The actor is built by hand because drawClip leaves clipping at its default. An empty history
// rules out even a redundant restore.
TEST_F(ClipScissor, WithClippingOffTheScissorIsNotTouched) {
    spClipRectActor clip(new ClipRectActor());
    clip->setClipping(false);
    clip->setSize(10, 10);
    const RectF rootClip(0, 0, 100, 100);
    RenderState state;
    state.clip = &rootClip;
    state.material = &material;
    recorder.history.clear();
    clip->render(state);
    Material::setCurrent(nullptr);
    EXPECT_TRUE(recorder.history.empty());
}

// Draws into a real 32 x 32 target and reads pixels back, once per kind of context.
class ClipDrawing : public ::testing::TestWithParam<GlKind> {
protected:
    void SetUp() override { ASSERT_TRUE(scene.ok()) << scene.error(); }

    // The 4 x 4 texture is shown at w x h, with fractions of the size cut off by the conversion to
    // int.
    spSprite spriteOf(const Color& color, float x, float y, float w, float h) {
        spSprite sprite(new Sprite());
        sprite->setAnimFrame(MaterialScene::frameOf(scene.solid(4, 4, color), int(w), int(h)));
        sprite->setPosition(x, y);
        return sprite;
    }

    // Declared before root so that it is destroyed after it: the sprites let go of their textures
    // while the context still exists.
    MaterialScene scene{GetParam(), 32, 32};
    spActor root{new Actor()};
};

// Outer clip (4, 4, 20, 20); inner clip at (8, 8) inside it, 20 x 20, so
// clipped to (12, 12)..(24, 24). A sibling drawn after the inner clip is
// clipped by the outer one again.
TEST_P(ClipDrawing, NestedClipsDrawTheIntersectionAndRestoreTheOuterScissor) {
    spClipRectActor outer(new ClipRectActor());
    outer->setPosition(4, 4);
    outer->setSize(20, 20);
    spClipRectActor inner(new ClipRectActor());
    inner->setPosition(8, 8);
    inner->setSize(20, 20);
    // The offsets add up to 4 + 8 - 12 = 0, so this sprite covers the whole target and any edge
    // seen in white comes from the clips.
    inner->addChild(spriteOf(kWhite, -12, -12, 32, 32));
    outer->addChild(inner);
    // Spans x 4 to 8 and y 4 to 44, so only the outer clip, ending at 24, can cut it off at the
    // bottom.
    outer->addChild(spriteOf(kGreen, 0, 0, 4, 40));
    root->addChild(outer);

    // Starts from scissoring off in GL itself, since the end of the test checks GL's own flag as
    // well as the driver's answer.
    glDisable(GL_SCISSOR_TEST);
    scene.draw(*root);

    struct Probe {
        int x, y;
        Color expected;
    };
    // Neighbouring pixels pin the edges: 12 and 23 are the first and last white ones, while 11 and
    // 24 are already outside.
    const Probe probes[] = {
        {12, 12, kWhite}, {23, 23, kWhite}, {18, 18, kWhite},  // inside both
        {11, 18, kClear}, {18, 11, kClear}, {24, 18, kClear},  // outer only
        {6, 10, kGreen},  {6, 23, kGreen},                     // the sibling, inside the outer clip
        {6, 24, kClear},  {2, 10, kClear},  {28, 28, kClear},  // outside everything
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(colourNear(scene.pixel(p.x, p.y), p.expected)) << p.x << "," << p.y;
    Rect scissor;
    EXPECT_FALSE(scene.driver().getScissorRect(scissor));
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

TEST_P(ClipDrawing, AScissorOnBeforeDrawingIsOnAfterwards) {
    spClipRectActor clip(new ClipRectActor());
    clip->setSize(10, 10);
    clip->addChild(spriteOf(kWhite, 0, 0, 32, 32));
    root->addChild(clip);
    // Differs from the clip's 10 x 10, so a clip scissor left behind would not compare equal.
    const Rect before(0, 0, 30, 30);
    scene.driver().setScissorRect(&before);
    scene.drawOver(*root);
    Rect after;
    ASSERT_TRUE(scene.driver().getScissorRect(after));
    EXPECT_EQ(after, before);
    scene.driver().setScissorRect(nullptr);
}

// A subtree whose drawing throws (a custom shader that does not compile)
// must not leave the rest of the frame clipped.
TEST_P(ClipDrawing, TheScissorComesBackWhenTheSubtreeThrows) {
    spClipRectActor clip(new ClipRectActor());
    clip->setSize(10, 10);
    spSprite broken = spriteOf(kWhite, 0, 0, 8, 8);
    intrusive_ptr<ShaderBasePre> custom(new ShaderBasePre);
    custom->setSource("this is not GLSL");
    broken->setShaderBasePre(custom.get());
    // Added ahead of the valid sprite, so the exception leaves the subtree while a sibling is
    // still undrawn.
    clip->addChild(broken);
    clip->addChild(spriteOf(kWhite, 0, 0, 8, 8));
    root->addChild(clip);
    scene.driver().setScissorRect(nullptr);
    EXPECT_THROW(scene.draw(*root), std::runtime_error);
    Rect after;
    EXPECT_FALSE(scene.driver().getScissorRect(after));
    // The draw was cut short by the exception, so the custom shader and the current material are
    // cleared by hand before the test's objects go away.
    scene.renderer().setShaderBasePre(nullptr);
    Material::setCurrent(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Contexts, ClipDrawing, ::testing::Values(GlKind::desktop, GlKind::es),
                         [](const auto& info) { return std::string(engine::test::glKindName(info.param)); });

}  // namespace
