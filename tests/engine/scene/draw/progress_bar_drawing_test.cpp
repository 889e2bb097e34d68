// Progress bars and polygons drawn for real through the standard material
// and read back: each direction shows its part of the picture at 0, 0.5 and
// 1, the radial sweeps go clockwise and counter-clockwise, the bar's opacity
// reaches the radial drawing as it reaches a strip, and a polygon draws its
// own vertices moved by the actor's transform.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/render/video_driver_cache.h"
#include "engine/scene/actor_creator.h"
#include "engine/scene/actors/polygon.h"
#include "engine/scene/actors/progress_bar.h"
#include "engine/scene/event.h"
#include "tests/support/gl/std_material_fixture.h"

namespace {

using namespace engine;
using engine::test::colourNear;
using engine::test::GlKind;
using engine::test::MaterialScene;

const Color kRed(255, 0, 0), kGreen(0, 255, 0), kBlue(0, 0, 255), kWhite(255, 255, 255), kClear(0, 0, 0, 0);

// A 40 x 40 bar over a 2 x 2 picture: red, green / blue, white quadrants.
class ProgressBarDrawing : public ::testing::TestWithParam<GlKind> {
protected:
    void SetUp() override {
        ASSERT_TRUE(scene.ok()) << scene.error();
        // Each of the four texels is stretched to 20 x 20 pixels of the bar, so a quadrant's
        // centre lies well away from the blended borders.
        picture = scene.texture(2, 2, {kRed, kGreen, kBlue, kWhite});
        bar = new ProgressBar();
        bar->setAnimFrame(MaterialScene::frameOf(picture, 40, 40));
        root->addChild(bar);
    }

    // The colours at the centres of the four quadrants: top-left, top-right,
    // bottom-left, bottom-right.
    std::vector<Color> quadrants(float progress, int direction) {
        bar->setDirection(direction);
        bar->setProgress(progress);
        // The drawing stays in the scene after the return, so a test may ignore the result and
        // probe other pixels itself.
        scene.draw(*root);
        return {scene.pixel(10, 10), scene.pixel(30, 10), scene.pixel(10, 30), scene.pixel(30, 30)};
    }

    // Declared first, so the context is destroyed after the actors and the texture that depend on
    // it.
    MaterialScene scene{GetParam(), 48, 48};
    spActor root{new Actor()};
    spNativeTexture picture;
    spProgressBar bar;
};

TEST_P(ProgressBarDrawing, EachDirectionShowsItsPart) {
    struct Case {
        int direction;
        std::vector<Color> half;
    };
    // The linear directions keep the left, bottom, right and top half in turn. The radial ones
    // start at twelve o'clock, so half a turn clockwise covers the right side and half a turn
    // counter-clockwise the left.
    const Case cases[] = {
        {ProgressBar::dir_0, {kRed, kClear, kBlue, kClear}},
        {ProgressBar::dir_90, {kClear, kClear, kBlue, kWhite}},
        {ProgressBar::dir_180, {kClear, kGreen, kClear, kWhite}},
        {ProgressBar::dir_270, {kRed, kGreen, kClear, kClear}},
        {ProgressBar::dir_radial_cw, {kClear, kGreen, kClear, kWhite}},
        {ProgressBar::dir_radial_ccw, {kRed, kClear, kBlue, kClear}},
    };
    const std::vector<Color> full{kRed, kGreen, kBlue, kWhite};
    const std::vector<Color> none{kClear, kClear, kClear, kClear};
    for (const Case& c : cases) {
        const std::string name = ProgressBar::directionName(c.direction);
        for (const auto& [progress, expected] :
             {std::pair{0.0f, none}, std::pair{0.5f, c.half}, std::pair{1.0f, full}}) {
            const std::vector<Color> drawn = quadrants(progress, c.direction);
            for (size_t q = 0; q < 4; ++q)
                EXPECT_TRUE(colourNear(drawn[q], expected[q])) << name << " at " << progress << " quadrant " << q;
        }
        // The cut affects only what is drawn: layout and hit tests still see the full 40 x 40 at
        // any progress.
        EXPECT_EQ(bar->getSize(), Vector2(40, 40)) << name;
    }
}

TEST_P(ProgressBarDrawing, RadialQuarterCoversTwelveToThree) {
    // The sweep turns about the bar's centre (20, 20), so a clockwise quarter fills x 20..40, y
    // 0..20. The probes lie 5 pixels from its edges, on both sides of them.
    quadrants(0.25f, ProgressBar::dir_radial_cw);
    EXPECT_TRUE(colourNear(scene.pixel(25, 15), kGreen));
    EXPECT_TRUE(colourNear(scene.pixel(35, 5), kGreen));
    EXPECT_TRUE(colourNear(scene.pixel(15, 15), kClear));
    EXPECT_TRUE(colourNear(scene.pixel(25, 25), kClear));
    quadrants(0.25f, ProgressBar::dir_radial_ccw);
    EXPECT_TRUE(colourNear(scene.pixel(15, 15), kRed));
    EXPECT_TRUE(colourNear(scene.pixel(25, 15), kClear));
    // An eighth clockwise: the top-right corner's triangle above the
    // diagonal, nothing below it.
    quadrants(0.125f, ProgressBar::dir_radial_cw);
    // An eighth ends on the line from the centre to the corner (40, 0). (30, 5) is 10 right and 15
    // up, about 34 degrees from twelve o'clock and so inside 45; (36, 15) is 16 right and 5 up,
    // about 73 degrees and outside.
    EXPECT_TRUE(colourNear(scene.pixel(30, 5), kGreen));
    EXPECT_TRUE(colourNear(scene.pixel(36, 15), kClear));
}

TEST_P(ProgressBarDrawing, RadialTakesTheOpacityAsAStripDoes) {
    bar->setAlpha(128);
    // Index 1 is the top-right quadrant, which both half-filled directions cover, so the two
    // colours can be compared directly.
    const Color strip = quadrants(0.5f, ProgressBar::dir_180)[1];
    const Color radial = quadrants(0.5f, ProgressBar::dir_radial_cw)[1];
    // The colour is multiplied by the opacity along with the alpha: green 255 at alpha 128 reads
    // back as (0, 128, 0, 128).
    EXPECT_TRUE(colourNear(strip, Color(0, 128, 0, 128), 2));
    EXPECT_TRUE(colourNear(radial, strip));
}

TEST_P(ProgressBarDrawing, SwitchingToRadialShowsTheWholeFrameAgain) {
    bar->setProgress(0.25f);
    // In the default direction the frame itself is cut: 0.25 x 40 = 10 wide.
    EXPECT_EQ(bar->getAnimFrame().getDestRect().getWidth(), 10);
    bar->setDirection(ProgressBar::dir_radial_cw);
    // A radial bar needs the uncut frame, since the sweep is cut while drawing. If the narrowed
    // frame stayed, the sweep would cover only a 10 pixel strip.
    EXPECT_EQ(bar->getAnimFrame().getDestRect().getWidth(), 40);
    bar->setDirection(ProgressBar::dir_180);
    // The cut starts from the whole frame again and keeps the right quarter: x = 40 - 10 = 30, and
    // the source moves along with it to 0.75. Cutting the already cut frame would shrink it at
    // every change.
    EXPECT_EQ(bar->getAnimFrame().getDestRect(), RectF(30, 0, 10, 40));
    EXPECT_EQ(bar->getAnimFrame().getSrcRect(), RectF(0.75f, 0, 0.25f, 1));
}

TEST_P(ProgressBarDrawing, SetProgressClampsAndTellsListenersBeforeCutting) {
    std::vector<std::pair<float, float>> seen;  // progress, shown width
    bar->addEventListener(event_ids::PROGRESS_CHANGED, EventCallback::fromFunction([&](Event* e) {
                              EXPECT_EQ(e->phase, Event::kPhaseTarget);
                              EXPECT_FALSE(e->bubbles);
                              // Records the new progress next to the width still on show, which
                              // reveals the order of the two steps inside setProgress.
                              seen.push_back({bar->getProgress(), bar->getAnimFrame().getDestRect().getWidth()});
                          }));
    bar->setProgress(1.5f);
    bar->setProgress(0.5f);
    bar->setProgress(-1.0f);
    ASSERT_EQ(seen.size(), 3u);
    // The progress is already clamped and stored when the event arrives, but the frame still has
    // its previous cut: setting 0.5 reports width 40, and the next call reports the 20 that 0.5
    // left behind. Only after the last event does the width become 0.
    EXPECT_EQ(seen[0], std::make_pair(1.0f, 40.0f));
    EXPECT_EQ(seen[1], std::make_pair(0.5f, 40.0f));
    EXPECT_EQ(seen[2], std::make_pair(0.0f, 20.0f));
    EXPECT_EQ(bar->getAnimFrame().getDestRect().getWidth(), 0);
}

TEST_P(ProgressBarDrawing, XmlKeepsProgressAndDirection) {
    bar->setDirection(ProgressBar::dir_90);
    bar->setProgress(0.25f);
    pugi::xml_document doc;
    pugi::xml_node node = serializeActor(bar.get(), doc);
    EXPECT_STREQ(node.name(), "ProgressBar");
    // The direction is stored as its number, so renumbering the direction constants would change
    // the meaning of saved files.
    EXPECT_EQ(node.attribute("direction").as_int(), 1);
    // 0.25 has an exact binary form, so it survives the trip through text and can be compared
    // without a tolerance.
    EXPECT_EQ(node.attribute("progress").as_float(), 0.25f);
    spActor back = deserializeActor(node, nullptr);
    auto* copy = dynamic_cast<ProgressBar*>(back.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDirection(), 1);
    EXPECT_EQ(copy->getProgress(), 0.25f);
    // rfind with position 0 tests for a prefix, so whatever the sprite's part of the dump adds
    // later is left open.
    EXPECT_EQ(copy->dump().rfind("{ProgressBar}\n direction=dir_90\n{Sprite}", 0), 0u);
    // A stored value outside [0, 1] is read as its bound.
    node.attribute("progress").set_value(7.0f);
    back = deserializeActor(node, nullptr);
    EXPECT_EQ(static_cast<ProgressBar*>(back.get())->getProgress(), 1.0f);
}

// A quad of four vertices in the batch's format, with their own colour.
std::vector<VertexPCT2> quadVertices(float x, float y, float w, float h, const Color& color) {
    const uint32_t c = color.vertexWord();
    // The order is top-left, bottom-left, top-right, bottom-right, with texture coordinates from 0
    // to 1 across the quad.
    return {{x, y, 0, c, 0, 0}, {x, y + h, 0, c, 0, 1}, {x + w, y, 0, c, 1, 0}, {x + w, y + h, 0, c, 1, 1}};
}

TEST_P(ProgressBarDrawing, PolygonDrawsItsVerticesWhereTheActorIs) {
    std::vector<VertexPCT2> vertices = quadVertices(0, 0, 10, 10, kBlue);
    spPolygon polygon(new Polygon());
    // A plain white texture leaves the vertex colour unchanged, so the blue read back comes from
    // the vertices alone.
    polygon->setAnimFrame(MaterialScene::frameOf(scene.solid(4, 4, kWhite), 4, 4));
    ASSERT_TRUE(polygon->setVertices(vertices.data(), int(vertices.size() * sizeof(VertexPCT2)), VERTEX_PCT2, false));
    polygon->setPosition(20, 20);
    polygon->setAlpha(10);  // not applied: the vertices carry their colour
    // The bar covers (0, 0) to (40, 40) and would colour the probes that must stay clear. The
    // fixture's own pointer keeps it alive.
    root->removeChildren();
    root->addChild(polygon);
    scene.draw(*root);
    // The quad covers 20..30 on both axes, so 25 lies inside and 15 and 35 lie on either side.
    EXPECT_TRUE(colourNear(scene.pixel(25, 25), kBlue));
    EXPECT_TRUE(colourNear(scene.pixel(15, 15), kClear));
    EXPECT_TRUE(colourNear(scene.pixel(35, 35), kClear));
}

TEST_P(ProgressBarDrawing, PolygonVerticesReachTheBatchMovedByTheTransform) {
    // The recorder takes the place of a GL driver and keeps each draw's vertices for inspection.
    // Renderer and material each point at the object declared before them, so this order also
    // gives a valid order of destruction.
    VideoDriverCache recorder;
    STDRenderer renderer(&recorder);
    STDMaterial material(&renderer);
    std::vector<VertexPCT2> vertices = quadVertices(1, 2, 3, 4, kRed);
    spPolygon polygon(new Polygon());
    ASSERT_TRUE(polygon->setVertices(vertices.data(), int(vertices.size() * sizeof(VertexPCT2)), VERTEX_PCT2, false));
    // A vertex takes 24 bytes, so 30 is not a whole number of them and is refused. The next call
    // has a fitting size and can fail only on its format. Neither refusal may disturb the four
    // vertices already set.
    EXPECT_FALSE(polygon->setVertices(vertices.data(), 30, VERTEX_PCT2, false));
    EXPECT_FALSE(polygon->setVertices(vertices.data(), 24, VERTEX_POSITION, false));
    EXPECT_EQ(polygon->getVerticesCount(), 4);
    EXPECT_EQ(polygon->dump().rfind("{Polygon}\nvertices=4 ", 0), 0u);

    RenderState state;
    // Scales by 2 and moves by (10, 20): the first vertex (1, 2) becomes (12, 24).
    state.transform = AffineTransform(2, 0, 0, 2, 10, 20);
    state.material = &material;
    // Starts with no current material, so a material left over from elsewhere cannot take part in
    // the batch.
    Material::setCurrent(nullptr);
    polygon->doRender(state);
    // Ends the batch before the draws are counted, and keeps the global pointer from outliving the
    // local material.
    Material::setCurrent(nullptr);
    ASSERT_EQ(recorder.getDraws().size(), 1u);
    const auto& draw = recorder.getDraws()[0];
    ASSERT_EQ(draw.numVertices, 4u);
    for (size_t i = 0; i < 4; ++i) {
        VertexPCT2 v;
        // The recorded vertices are raw bytes; copying them out avoids reading a struct through a
        // pointer that may be misaligned.
        std::memcpy(&v, draw.vertices.data() + i * sizeof(v), sizeof(v));
        EXPECT_EQ(v.x, 2 * vertices[i].x + 10);
        EXPECT_EQ(v.y, 2 * vertices[i].y + 20);
        EXPECT_EQ(v.color, vertices[i].color);
        EXPECT_EQ(v.u, vertices[i].u);
        EXPECT_EQ(v.v, vertices[i].v);
    }
}

TEST_P(ProgressBarDrawing, PolygonWithoutVerticesLeavesTheMaterialAlone) {
    VideoDriverCache recorder;
    STDRenderer renderer(&recorder);
    STDMaterial material(&renderer);
    spPolygon polygon(new Polygon());
    RenderState state;
    state.material = &material;
    Material::setCurrent(nullptr);
    polygon->doRender(state);
    // With nothing to draw, doRender must return before it applies the state's material. Otherwise
    // an empty polygon would interrupt a running batch for no result.
    EXPECT_EQ(Material::getCurrent(), nullptr);
    EXPECT_TRUE(recorder.getDraws().empty());
}

// Runs every test above once on a desktop GL context and once on an ES one, with the kind's name
// as the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(Contexts, ProgressBarDrawing, ::testing::Values(GlKind::desktop, GlKind::es),
                         [](const auto& info) { return std::string(engine::test::glKindName(info.param)); });

}  // namespace
