// The emitter's quads: recorded through the recording driver (corners and
// colours of each particle under its transform, premultiplied), and drawn
// for real on a GL context and read back (frames of an animation by each
// particle's frame number).
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/particles/particle_system.h"
#include "engine/render/memory_texture.h"
#include "engine/render/vertex_declaration.h"
#include "engine/render/video_driver.h"
#include "engine/render/video_driver_cache.h"
#include "tests/engine/particles/particle_test_support.h"
#include "tests/support/display_required.h"
#include "tests/support/gl/std_material_fixture.h"

namespace {

using engine::Color;
using engine::ParticleSystem;
using engine::spParticleSystem;
using engine::test::colourNear;
using engine::test::MaterialScene;

// Places particles by hand and checks the quads the emitter makes of them, in two ways. Tests of
// exact corners and colours render through a material whose renderer writes to a recording driver,
// then read the vertex bytes back through Vertex. The others draw into a 32 by 32 scene and sample
// pixels just inside and just outside the expected quads. Both ways need the GL scene, because it
// also supplies the pictures, so the fixture creates it first and makes its driver the current one
// for the length of a test.
const Color kClear(0, 0, 0, 0);

class ParticleDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        scene = std::make_unique<MaterialScene>(engine::test::GlKind::desktop, 32, 32);
        if (!scene->ok())
            VEK_SKIP_WITHOUT_DISPLAY(scene->error());
        // The driver is a global shared with other tests, so the one found here is kept and put
        // back in TearDown().
        previousDriver = engine::IVideoDriver::instance();
        engine::IVideoDriver::setInstance(&scene->driver());
        ps->setRandom(&random);
        ps->setParticleLifetime(1, 0);
    }
    void TearDown() override {
        // The emitter goes first, while the scene its picture came from still exists. TearDown()
        // also runs after a skipped SetUp(), hence the check below: the old driver is put back
        // only if it was replaced.
        ps = nullptr;
        if (scene && scene->ok())
            engine::IVideoDriver::setInstance(previousDriver);
        scene.reset();
    }
    // One particle, placed by hand.
    ParticleSystem::Particle& particleAt(float x, float y) {
        // A new particle takes the slot after the last one, so it is found at count - 1. The store
        // holds 8; once it is full, emit() adds nothing and this would move an existing particle
        // instead.
        ps->emit(1);
        auto& p = const_cast<ParticleSystem::Particle&>(ps->getStore()[ps->getCount() - 1]);
        p.position = engine::Vector2(x, y);
        return p;
    }

    // The emitter as the stage renders it, through the given material.
    void renderThrough(engine::Material& material) {
        const engine::RectF clip(0, 0, 100, 100);
        // The state keeps only the address of the clip, so the rectangle has to live until
        // render() returns.
        engine::RenderState state;
        state.clip = &clip;
        state.material = &material;
        engine::Material::setCurrent(nullptr);
        ps->render(state);
        // The material is a local of the calling test and must not stay the current one after that
        // test ends.
        engine::Material::setCurrent(nullptr);
    }

    std::unique_ptr<MaterialScene> scene;
    engine::IVideoDriver* previousDriver = nullptr;
    particles_test::ScriptedRandom random;
    spParticleSystem ps{new ParticleSystem(8)};
};

// Lays out one recorded vertex as 24 bytes: position, packed colour, texture coordinates. The
// tests cast the raw draw data to it, so the order and sizes of the fields must match what the
// renderer writes. A particle takes four in a row, so the second one starts at index 4.
struct Vertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};

TEST_F(ParticleDrawing, EachParticleIsOneQuadUnderItsTransformInOneBatch) {
    engine::VideoDriverCache recorder;
    engine::STDRenderer renderer(&recorder);
    engine::STDMaterial material(&renderer);
    ps->setAnimFrame(MaterialScene::frameOf(scene->solid(4, 4, Color(255, 255, 255)), 4, 4));
    ps->setOffset(2, 2);
    auto& a = particleAt(10, 5);
    a.size = 2;
    a.color = Color(255, 0, 0, 128);
    auto& b = particleAt(20, 20);
    b.angle = static_cast<float>(M_PI / 2);
    b.color = Color(0, 255, 0, 255);
    ps->setAlpha(128);
    renderThrough(material);

    ASSERT_EQ(recorder.getDraws().size(), 1u);
    // Two particles of four vertices each arrive in a single draw call, which is why one record
    // with 8 vertices is expected.
    const auto& draw = recorder.getDraws()[0];
    ASSERT_EQ(draw.numVertices, 8u);
    const auto* v = reinterpret_cast<const Vertex*>(draw.vertices.data());
    // a: (10, 5) - size 2 x offset (2, 2): corners 6..14, 1..9.
    EXPECT_FLOAT_EQ(v[0].x, 6);
    EXPECT_FLOAT_EQ(v[0].y, 1);
    EXPECT_FLOAT_EQ(v[3].x, 14);
    EXPECT_FLOAT_EQ(v[3].y, 9);
    // alpha 128 x render alpha 128 / 255 = 64, premultiplied: red 64.
    EXPECT_EQ(Color::fromVertexWord(v[0].color), Color(64, 0, 0, 64));
    // b, turned a quarter: its top-left corner (-2, -2) goes to (22, 18).
    EXPECT_NEAR(v[4].x, 22, 1e-4);
    EXPECT_NEAR(v[4].y, 18, 1e-4);
    EXPECT_EQ(Color::fromVertexWord(v[4].color), Color(0, 128, 0, 128));
}

TEST_F(ParticleDrawing, OtherBlendModesGetPremultipliedColoursToo) {
    engine::VideoDriverCache recorder;
    engine::STDRenderer renderer(&recorder);
    engine::STDMaterial material(&renderer);
    ps->setAnimFrame(MaterialScene::frameOf(scene->solid(4, 4, Color(255, 255, 255)), 4, 4));
    ps->setBlendMode(engine::blend_add);
    particleAt(0, 0).color = Color(200, 100, 50, 128);
    renderThrough(material);
    ASSERT_EQ(recorder.getDraws().size(), 1u);
    EXPECT_EQ(recorder.getDraws()[0].blend, engine::blend_add);
    const auto* v = reinterpret_cast<const Vertex*>(recorder.getDraws()[0].vertices.data());
    EXPECT_EQ(Color::fromVertexWord(v[0].color), Color(200, 100, 50, 128).premultiplied());
}

TEST_F(ParticleDrawing, ParticlesShowOnScreenWhereTheyAre) {
    ps->setAnimFrame(MaterialScene::frameOf(scene->solid(4, 4, Color(255, 255, 255)), 4, 4));
    ps->setOffset(2, 2);
    particleAt(8, 8).color = Color(255, 0, 0);
    auto& big = particleAt(24, 24);
    big.color = Color(0, 0, 255);
    big.size = 2;
    scene->draw(*ps);
    // The small quad covers 6 to 10 on both axes (8 - 2, 4 wide), so 7 is inside and 5 outside.
    // The big one is scaled about its offset and covers 20 to 28, so 21 and 27 are inside and 29
    // is not.
    EXPECT_TRUE(colourNear(scene->pixel(7, 7), Color(255, 0, 0)));
    EXPECT_TRUE(colourNear(scene->pixel(5, 5), kClear));
    EXPECT_TRUE(colourNear(scene->pixel(21, 21), Color(0, 0, 255)));
    EXPECT_TRUE(colourNear(scene->pixel(27, 27), Color(0, 0, 255)));
    EXPECT_TRUE(colourNear(scene->pixel(29, 29), kClear));
}

// An animation of two frames, red and blue: each particle draws the frame
// its frame number names; one past the frames is not drawn. A frame without
// an animation is drawn as it is.
TEST_F(ParticleDrawing, EachParticleDrawsTheFrameItsNumberNames) {
    engine::intrusive_ptr<engine::MemoryTexture> image(new engine::MemoryTexture());
    image->init(8, 4, engine::TextureFormat::R8G8B8A8);
    const engine::ImageData pixels = image->lock();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t* px = pixels.getPixelPtr(x, y);
            // The left four columns are red and the right four blue, so cutting the image into 2
            // columns and 1 row gives one frame of each.
            px[0] = x < 4 ? 255 : 0;
            px[1] = 0;
            px[2] = x < 4 ? 0 : 255;
            px[3] = 255;
        }
    engine::spResAnim anim(new engine::ResAnim());
    anim->init(image.get(), 2, 1);
    ps->setAnimFrame(anim.get());
    ps->setColors({Color::white()});
    auto& red = particleAt(2, 2);
    red.color = Color::white();
    auto& blue = particleAt(12, 2);
    blue.color = Color::white();
    // The fraction is dropped: 1.5 draws frame 1, the blue one. Rounded up it would be 2, which is
    // past the last frame and draws nothing.
    blue.animFrame = 1.5f;
    auto& none = particleAt(22, 2);
    none.color = Color::white();
    none.animFrame = 2;
    scene->draw(*ps);
    EXPECT_TRUE(colourNear(scene->pixel(3, 3), Color(255, 0, 0)));
    EXPECT_TRUE(colourNear(scene->pixel(13, 3), Color(0, 0, 255)));
    EXPECT_TRUE(colourNear(scene->pixel(23, 3), kClear));

    // The particles keep their frame numbers; only the picture changes. The third one, still at
    // number 2, now shows, because a single frame ignores the number.
    ps->setAnimFrame(MaterialScene::frameOf(scene->solid(4, 4, Color(0, 255, 0)), 4, 4));
    scene->draw(*ps);
    EXPECT_TRUE(colourNear(scene->pixel(23, 3), Color(0, 255, 0)));
}

TEST_F(ParticleDrawing, NothingWithoutAPicture) {
    // The particle is alive and white at the sampled pixel, so a quad drawn without a picture
    // could show up there.
    particleAt(8, 8).color = Color::white();
    scene->draw(*ps, Color(0, 0, 0, 0));
    EXPECT_TRUE(colourNear(scene->pixel(8, 8), kClear));
}

}  // namespace
