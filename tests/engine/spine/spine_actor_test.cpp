/*
 * Checks what a Spine actor sends to the video driver: how slots are gathered into batches, and
 * how colour, clipping, skins and animation change the vertices. The fixture builds a skeleton
 * from small JSON texts, poses it with one update, and draws it through a renderer whose driver
 * records the indexed draws instead of performing them. Tests then read the recorded batches,
 * which pile up from draw to draw until they are cleared. The last test does without the fixture
 * and reads pixels back from a real GL frame.
 */
#include "engine/spine/spine_actor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/std_renderer.h"
#include "engine/render/video_driver_null.h"
#include "engine/scene/draw/std_material.h"
#include "spine/skeleton_json.h"
#include "tests/support/display_required.h"
#include "tests/support/gl/gl_test_context.h"
#include "tests/support/gl/std_material_fixture.h"

namespace {

using engine::VertexPCT2;

// Every indexed draw with the blend mode in force and its vertices.
class RecordingDriver : public engine::VideoDriverNull {
public:
    // Holds copies of the vertices and indices, so a test can look at them after the draw call has
    // returned.
    struct Batch {
        uint32_t blend;
        std::vector<VertexPCT2> vertices;
        std::vector<uint16_t> indices;
    };
    std::vector<Batch> batches;
    // The mode set last. It stays in force over several draws, and each batch takes the value it
    // has at that moment.
    uint32_t blend = 0;

    void setBlendMode(engine::blend_mode mode) override { blend = mode; }
    // Ignores the vertex declaration and reads the data as VertexPCT2, so it suits only draws that
    // use that format.
    void drawIndexed(PrimitiveType, const engine::VertexDeclaration*, const void* vertices, unsigned count,
                     const uint16_t* indices, unsigned indexCount) override {
        Batch batch{blend, std::vector<VertexPCT2>(count), std::vector<uint16_t>(indices, indices + indexCount)};
        std::memcpy(batch.vertices.data(), vertices, count * sizeof(VertexPCT2));
        batches.push_back(std::move(batch));
    }
};

// Pages "a.png" and "b.png" get the renderer's two built-in textures.
class BuiltInTextures : public spine::TextureLoader {
public:
    // The two pages must get different textures, since a change of texture is one of the things
    // that splits a batch. The page receives a bare pointer, and the texture stays with the
    // renderer.
    void load(spine::AtlasPage& page, const std::string& path) override {
        page.setRendererObject(path == "a.png" ? engine::STDRenderer::white.get() : engine::STDRenderer::invisible.get());
    }
    // Nothing to free: the loader handed out textures it does not own.
    void unload(void*) override {}
};

// Each region fills its 4 x 4 page, so choosing "ra" or "rb" as an attachment's path is the same
// as choosing the texture.
const char* const kAtlas = "a.png\nsize: 4,4\nra\n  xy: 0,0\n  size: 4,4\n\nb.png\nsize: 4,4\nrb\n  xy: 0,0\n  size: 4,4\n";

// A skeleton over one root bone, its slots given as JSON.
std::string skeletonJson(const std::string& slots, const std::string& attachments, const std::string& extra = "") {
    // The extra text lands after the closed skins array, so it must begin with a comma, as the
    // "animations" part of the zero step test does.
    return R"({"bones": [{"name": "root"}], "slots": [)" + slots + R"(], "skins": [{"name": "default", "attachments": {)" +
           attachments + "}}]" + extra + "}";
}

// The attachment is called "r" in whatever slot it sits, and the path picks the atlas region. With
// a size of 4 x 4 and no offset its corners lie at -2 and 2 around the bone.
std::string region(const char* slot, const char* path) {
    return std::string("\"") + slot + R"(": {"r": {"path": ")" + path + R"(", "width": 4, "height": 4}})";
}

// Each test calls load() and then draw(). The objects point at one another without owning, so the
// order in which they are built and released matters.
class SpineActorDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        gl = std::make_unique<engine::test::GlDrawing>(engine::test::GlKind::desktop);
        // Checked before the renderer and the material are made, so that a machine without a
        // display skips the test instead of failing in the setup.
        if (!gl->ok())
            VEK_SKIP_WITHOUT_DISPLAY(gl->error());
        renderer = std::make_unique<engine::STDRenderer>(&driver);
        material = std::make_unique<engine::STDMaterial>(renderer.get());
        atlas = std::make_unique<spine::Atlas>(kAtlas, "", &textures);
    }
    // Releases users before what they use: the actor first, then the state and its data, the
    // skeleton, and last the skeleton data both were built on. The GL context goes after the
    // renderer and the material.
    void TearDown() override {
        actor = nullptr;
        state.reset();
        stateData.reset();
        skeleton.reset();
        data.reset();
        material.reset();
        renderer.reset();
        gl.reset();
    }

    // Builds skeleton and animation state over the same data, which the actor insists on. The
    // closing update computes the bones' world transforms, without which the regions would have no
    // place to be drawn at.
    void load(const std::string& json) {
        spine::SkeletonJson reader(atlas.get());
        data = reader.readSkeletonData(json);
        ASSERT_TRUE(data) << reader.getError();
        skeleton = std::make_unique<spine::Skeleton>(*data);
        stateData = std::make_unique<spine::AnimationStateData>(data.get());
        state = std::make_unique<spine::AnimationState>(stateData.get());
        actor = new oxspine::SpineActor();
        ASSERT_TRUE(actor->setSkeleton(skeleton.get()));
        ASSERT_TRUE(actor->setAnimationState(state.get()));
        actor->doUpdate(engine::UpdateState());
    }

    // Draws the actor alone, without a parent, so the alpha given here is the whole render alpha.
    // Afterwards no material is left current.
    void draw(uint8_t alpha = 255) {
        engine::RenderState rs;
        rs.alpha = alpha;
        rs.material = material.get();
        actor->doRender(rs);
        engine::Material::setCurrent(nullptr);
    }

    std::unique_ptr<engine::test::GlDrawing> gl;
    RecordingDriver driver;
    std::unique_ptr<engine::STDRenderer> renderer;
    std::unique_ptr<engine::STDMaterial> material;
    // Declared before the atlas, which keeps a pointer to it, and therefore destroyed after it.
    BuiltInTextures textures;
    std::unique_ptr<spine::Atlas> atlas;
    std::unique_ptr<spine::SkeletonData> data;
    std::unique_ptr<spine::Skeleton> skeleton;
    std::unique_ptr<spine::AnimationStateData> stateData;
    std::unique_ptr<spine::AnimationState> state;
    engine::intrusive_ptr<oxspine::SpineActor> actor;
};

TEST_F(SpineActorDrawing, SlotsShareABatchUntilTextureOrBlendChange) {
    load(skeletonJson(R"({"name": "s1", "bone": "root", "attachment": "r"},
                         {"name": "s2", "bone": "root", "attachment": "r"},
                         {"name": "s3", "bone": "root", "attachment": "r"},
                         {"name": "s4", "bone": "root", "attachment": "r", "blend": "additive"},
                         {"name": "s5", "bone": "root", "attachment": "r", "blend": "multiply"},
                         {"name": "s6", "bone": "root", "attachment": "r", "blend": "screen"})",
                      region("s1", "ra") + "," + region("s2", "ra") + "," + region("s3", "rb") + "," +
                          region("s4", "ra") + "," + region("s5", "ra") + "," + region("s6", "ra")));
    draw();
    // Six slots give five batches: s1 and s2 share one, s3 differs in texture alone, and s4, s5
    // and s6 each bring a new blend mode.
    ASSERT_EQ(driver.batches.size(), 5u);
    const auto& shared = driver.batches[0];
    EXPECT_EQ(shared.blend, uint32_t(engine::blend_premultiplied_alpha));
    EXPECT_EQ(shared.vertices.size(), 8u);
    // The second region's indices are moved up by the four vertices already in the batch: 0, 1, 2
    // becomes 4, 5, 6.
    EXPECT_EQ(shared.indices, (std::vector<uint16_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
    EXPECT_EQ(driver.batches[1].blend, uint32_t(engine::blend_premultiplied_alpha));
    EXPECT_EQ(driver.batches[2].blend, uint32_t(engine::blend_add));
    EXPECT_EQ(driver.batches[3].blend, uint32_t(engine::blend_multiply));
    EXPECT_EQ(driver.batches[4].blend, uint32_t(engine::blend_screen));
    // Drawing with its own indices must leave the renderer's flag cleared for whatever is drawn
    // next.
    EXPECT_FALSE(renderer->isCustomIndices());
}

TEST_F(SpineActorDrawing, ALargeMeshIsCutBetweenTrianglesPastTheLimit) {
    // Vertex i has x = i, and triangle i joins vertices i, i + 1 and i + 2, which makes 1298
    // triangles. Neighbours share two corners, so each triangle after the first adds only one
    // vertex.
    const int n = 1300;
    std::string uvs, vertices, triangles;
    for (int i = 0; i < n; ++i) {
        uvs += std::string(i ? "," : "") + std::to_string(double(i) / n) + "," + std::to_string(i % 2);
        vertices += std::string(i ? "," : "") + std::to_string(i) + "," + std::to_string(i % 2);
        if (i + 2 < n)
            triangles += std::string(i ? "," : "") + std::to_string(i) + "," + std::to_string(i + 1) + "," + std::to_string(i + 2);
    }
    load(skeletonJson(R"({"name": "m", "bone": "root", "attachment": "mesh"})",
                      R"("m": {"mesh": {"type": "mesh", "path": "ra", "uvs": [)" + uvs + R"(], "vertices": [)" + vertices +
                          R"(], "triangles": [)" + triangles + "]}}"));
    draw();
    ASSERT_EQ(driver.batches.size(), 2u);
    // The triangle that brings the 1201st vertex ends the first batch.
    EXPECT_EQ(driver.batches[0].vertices.size(), 1201u);
    // Vertices 0 to 1200 hold the triangles that start at 0 to 1198, which are 1199.
    EXPECT_EQ(driver.batches[0].indices.size(), 1199u * 3);
    // The next triangle's corners are written again after the cut.
    EXPECT_EQ(driver.batches[1].vertices.size(), 101u);
    // The other 1298 - 1199 = 99 triangles use vertices 1199 to 1299, which are 101.
    EXPECT_EQ(driver.batches[1].indices.size(), 99u * 3);
    // Vertices 1199 and 1200 are in the first batch too. They are repeated because indices count
    // from the start of their own batch.
    EXPECT_FLOAT_EQ(driver.batches[1].vertices[0].x, 1199);
    for (const auto& batch : driver.batches)
        for (uint16_t index : batch.indices)
            EXPECT_LT(index, batch.vertices.size());
}

TEST_F(SpineActorDrawing, ColoursArePremultipliedUnderTheRenderAlpha) {
    load(skeletonJson(R"({"name": "s", "bone": "root", "attachment": "r"})", region("s", "ra")));
    draw(128);
    ASSERT_EQ(driver.batches.size(), 1u);
    const uint32_t c = driver.batches[0].vertices[0].color;
    // The region is white and opaque, so each channel, alpha included, comes to 255 x 128 / 255 =
    // 128.
    EXPECT_EQ(c, 128u | 128u << 8 | 128u << 16 | 128u << 24);

    driver.batches.clear();
    skeleton->findSlot("s")->color.set(1, 0.5f, 0, 0.5f);
    draw();
    const uint32_t half = driver.batches[0].vertices[0].color;
    // alpha 127; red 255 x 127 / 255; green trunc(0.5 x 255) = 127, x 127 / 255.
    const unsigned a = 127, r = 255 * a / 255, g = 127 * a / 255;
    // Green is 127 x 127 / 255 = 63 in whole numbers, so the bytes are 127, 63, 0 and 127, with
    // red lowest.
    EXPECT_EQ(half, r | g << 8 | 0u << 16 | a << 24);
}

TEST_F(SpineActorDrawing, ATransparentSkeletonDrawsNothing) {
    load(skeletonJson(R"({"name": "s", "bone": "root", "attachment": "r"})", region("s", "ra")));
    // Only the skeleton's own alpha is zero; the slot and the render alpha stay full.
    skeleton->getColor().a = 0;
    draw();
    EXPECT_TRUE(driver.batches.empty());
    EXPECT_FALSE(renderer->isCustomIndices());
}

TEST_F(SpineActorDrawing, SlotsOfBonesTheSkinLeavesInactiveAreNotDrawn) {
    // "shield" is a bone that only the skin "armed" requires; its slot's
    // region draws while that skin is set.
    load(R"({"bones": [{"name": "root"}, {"name": "shield", "parent": "root", "skin": true}],
             "slots": [{"name": "s", "bone": "root", "attachment": "r"}, {"name": "t", "bone": "shield", "attachment": "r"}],
             "skins": [{"name": "default", "attachments": {)" +
         region("s", "ra") + "," + region("t", "ra") + R"(}}, {"name": "armed", "bones": ["shield"]}]})");
    draw();
    ASSERT_EQ(driver.batches.size(), 1u);
    // Four vertices are one region, that of slot "s".
    EXPECT_EQ(driver.batches[0].vertices.size(), 4u);
    driver.batches.clear();
    skeleton->setSkin("armed");
    // The skin change makes "shield" active, and this update gives the bone its world transform
    // before the draw. Both slots use "ra", so their regions then share a batch of 8 vertices.
    actor->doUpdate(engine::UpdateState());
    draw();
    ASSERT_EQ(driver.batches.size(), 1u);
    EXPECT_EQ(driver.batches[0].vertices.size(), 8u);
}

TEST_F(SpineActorDrawing, ClipsUntilItsEndSlotEvenATransparentOne) {
    // The clip covers the left half of the 4 x 4 regions around the origin.
    const std::string clip = R"("c": {"clip": {"type": "clipping", "end": "s1", "vertexCount": 4,
                                "vertices": [-10,-10, 0,-10, 0,10, -10,10]}})";
    // The end slot s1 has alpha 00, so it adds no vertices of its own but must still end the clip.
    const std::string slots = R"({"name": "c", "bone": "root", "attachment": "clip"},
                                 {"name": "s1", "bone": "root", "attachment": "r", "color": "ffffff00"},
                                 {"name": "s2", "bone": "root", "attachment": "r"})";
    load(skeletonJson(slots, clip + "," + region("s1", "ra") + "," + region("s2", "ra")));
    draw();
    ASSERT_EQ(driver.batches.size(), 1u);
    EXPECT_EQ(driver.batches[0].vertices.size(), 4u);  // s2 whole: the clip ended at s1
    float minX = 1e9f, maxX = -1e9f;
    for (const auto& v : driver.batches[0].vertices) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
    }
    // The full width from -2 to 2 shows that s2 was not cut at x = 0.
    EXPECT_FLOAT_EQ(minX, -2);
    EXPECT_FLOAT_EQ(maxX, 2);

    // Without an attachment the end slot does not end the clip: s2 is clipped.
    driver.batches.clear();
    skeleton->findSlot("s1")->setAttachment(nullptr);
    draw();
    ASSERT_EQ(driver.batches.size(), 1u);
    maxX = -1e9f;
    for (const auto& v : driver.batches[0].vertices)
        maxX = std::max(maxX, v.x);
    // The cut edge is a computed intersection with the clip's side at x = 0, hence the tolerance.
    EXPECT_NEAR(maxX, 0, 1e-4);
}

TEST_F(SpineActorDrawing, RefusesASkeletonAndStateOverDifferentData) {
    load(skeletonJson(R"({"name": "s", "bone": "root", "attachment": "r"})", region("s", "ra")));
    spine::SkeletonJson reader(atlas.get());
    // A second data object read through the same atlas. The actor already has a state over the
    // first one, so it must turn this skeleton down and keep the one it has.
    auto other = reader.readSkeletonData(skeletonJson(R"({"name": "s", "bone": "root"})", ""));
    ASSERT_TRUE(other);
    spine::Skeleton otherSkeleton(*other);
    EXPECT_FALSE(actor->setSkeleton(&otherSkeleton));
    EXPECT_EQ(actor->getSkeleton(), skeleton.get());
    // Without a state nothing is drawn.
    oxspine::SpineActor lone;
    lone.setSkeleton(skeleton.get());
    engine::RenderState rs;
    rs.material = material.get();
    lone.doRender(rs);
    engine::Material::setCurrent(nullptr);
    EXPECT_TRUE(driver.batches.empty());
}

TEST_F(SpineActorDrawing, AZeroStepStillAppliesTheState) {
    load(skeletonJson(R"({"name": "s", "bone": "root", "attachment": "r"})", region("s", "ra"),
                      R"(, "animations": {"move": {"bones": {"root": {"translate": [{"time": 0, "x": 7}]}}}})"));
    // The only key lies at time 0, so the pose is due at once. The update carries no elapsed time,
    // yet it must apply the animation and recompute the world transform, moving the root from 0 to
    // 7.
    state->setAnimation(0, "move", false);
    actor->doUpdate(engine::UpdateState());
    EXPECT_FLOAT_EQ(skeleton->getRootBone()->worldX, 7);
}

TEST(SpineActorFrame, DrawsARegionIntoARealFrame) {
    engine::test::MaterialScene scene(engine::test::GlKind::desktop, 32, 32);
    if (!scene.ok())
        VEK_SKIP_WITHOUT_DISPLAY(scene.error());
    const engine::spNativeTexture red = scene.solid(4, 4, engine::Color(255, 0, 0, 255));
    struct RedLoader : spine::TextureLoader {
        engine::NativeTexture* texture;
        void load(spine::AtlasPage& page, const std::string&) override { page.setRendererObject(texture); }
        void unload(void*) override {}
    } loader;
    // Set before the atlas is made, because the atlas calls load() while it is being constructed.
    loader.texture = red.get();
    spine::Atlas atlas("red.png\nsize: 4,4\nr\n  xy: 0,0\n  size: 4,4\n", "", &loader);
    spine::SkeletonJson reader(&atlas);
    auto data = reader.readSkeletonData(skeletonJson(R"({"name": "s", "bone": "root", "attachment": "r"})",
                                                     R"("s": {"r": {"width": 16, "height": 16}})"));
    ASSERT_TRUE(data) << reader.getError();
    spine::Skeleton skeleton(*data);
    spine::AnimationStateData stateData(data.get());
    spine::AnimationState state(&stateData);
    // Declared after the skeleton and the state it points to, so it is destroyed before them.
    engine::intrusive_ptr<oxspine::SpineActor> actor(new oxspine::SpineActor());
    actor->setSkeleton(&skeleton);
    actor->setAnimationState(&state);
    actor->setPosition(16, 16);
    engine::spActor root(new engine::Actor());
    root->addChild(actor);
    // Here the update and the draw reach the actor through its parent, as in a scene, and not by
    // direct calls.
    root->update(engine::UpdateState());
    scene.draw(*root);
    // The 16 x 16 region centred on (16, 16) covers 8 to 24 on both axes. So (9, 9) is just
    // inside, while (3, 3) and (28, 20) keep the empty background.
    EXPECT_EQ(scene.pixel(16, 16), engine::Color(255, 0, 0, 255));
    EXPECT_EQ(scene.pixel(9, 9), engine::Color(255, 0, 0, 255));
    EXPECT_EQ(scene.pixel(3, 3), engine::Color(0, 0, 0, 0));
    EXPECT_EQ(scene.pixel(28, 20), engine::Color(0, 0, 0, 0));
    root->removeChildren();
}

}  // namespace
