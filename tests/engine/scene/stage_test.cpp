// The stage: construction, reset handlers, letterboxing, its bounds and hit
// test, and the frame's render setup through a driver that records the
// scissor and a material that records the projection.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "engine/core/core_state.h"
#include "engine/render/video_driver_null.h"
#include "engine/scene/draw/material.h"
#include "engine/scene/event.h"
#include "engine/scene/stage.h"

using namespace engine;

namespace {

// Keeps the scissor like a GL driver does and records every change.
class ScissorDriver : public VideoDriverNull {
public:
    // An empty optional stands for a scissor that is switched off, which differs from an enabled
    // scissor with an empty rectangle.
    std::optional<Rect> scissor;
    std::vector<std::optional<Rect>> history;
    Rect viewport;
    int clears = 0;

    // Leaves rect untouched and returns false while the scissor is off, so a caller has to check
    // the result before using rect.
    bool getScissorRect(Rect& rect) const override {
        if (scissor)
            rect = *scissor;
        return scissor.has_value();
    }
    // A null rect switches the scissor off. The rectangle is stored by value, so the history stays
    // valid after the caller's rectangle is gone.
    void setScissorRect(const Rect* rect) override {
        scissor = rect ? std::optional<Rect>(*rect) : std::nullopt;
        history.push_back(scissor);
    }
    void setViewport(const Rect& r) override { viewport = r; }
    void clear(const Color&) override { ++clears; }
};

class ProjectionMaterial : public Material {
public:
    float matrix[16] = {};
    int applies = 0;
    int finishes = 0;
    void apply(Material*) override { ++applies; }
    void finish() override { ++finishes; }
    // The parameter m is really a pointer, so the size has to come from the member array;
    // sizeof(m) would copy only a pointer's worth of bytes.
    void setViewProjection(const float m[16]) override { std::memcpy(matrix, m, sizeof(matrix)); }
};

// Records the clip rectangle each actor is drawn under.
class ClipProbe : public Actor {
public:
    std::vector<RectF> clips;
    // An absent clip is recorded as an empty RectF, so clips still gains one entry per draw and
    // its length tells how often the probe was drawn.
    void doRender(const RenderState& state) override { clips.push_back(state.clip ? *state.clip : RectF()); }
};

// Installs the fakes in the engine's global slots before the stage exists, because a new stage
// picks up the standard material. The fakes are members, so the globals must be cleared before the
// fixture dies.
class StageRenderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        IVideoDriver::setInstance(&driver);
        Material::setStandard(&material);
        core::setDrawableSize(800, 600);
        stage = new Stage(false);
        probe = new ClipProbe();
        probe->setSize(10, 10);
        stage->addChild(probe);
    }
    void TearDown() override {
        // The stage goes first, while the driver and material are still installed. The probe
        // survives this, as the fixture holds its own reference.
        stage = nullptr;
        Material::setCurrent(nullptr);
        Material::setStandard(nullptr);
        IVideoDriver::setInstance(nullptr);
        core::setDrawableSize(0, 0);
    }

    ScissorDriver driver;
    ProjectionMaterial material;
    spStage stage;
    intrusive_ptr<ClipProbe> probe;
};

// Gives the exact bit pattern of a float. Copying the bytes avoids the undefined behaviour of
// reading a float through an integer pointer.
uint32_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    return u;
}

}  // namespace

TEST(StageBasics, NewStageDefaults) {
    // Declared before the stage, so it is destroyed after it and the stage's material pointer does
    // not outlive its target.
    Material standard;
    Material::setStandard(&standard);
    spStage stage(new Stage(false));
    EXPECT_EQ(stage->getName(), "Stage");
    EXPECT_NE(stage->getClock(), nullptr);
    EXPECT_EQ(stage->getStage(), stage.get());
    EXPECT_EQ(stage->getMaterial(), &standard);
    EXPECT_EQ(stage->getViewportRect(), Rect());
    EXPECT_FALSE(stage->getClipOuterArea());
    EXPECT_EQ(stage->getListenersCount(), 0);
    Material::setStandard(nullptr);
}

namespace {
// Globals, because lambdas can use them without a capture and so still convert to plain function
// pointers.
int gResets = 0;
int gRestores = 0;
}  // namespace

TEST(StageBasics, ResetHandlersCallTheEngineCore) {
    Stage::setDrawingResetFunctions([] { ++gResets; }, [] { ++gRestores; });
    spStage stage(new Stage(true));
    EXPECT_EQ(stage->getListenersCount(), 2);
    Event deactivate(event_ids::STAGE_DEACTIVATE);
    stage->dispatchEvent(&deactivate);
    Event activate(event_ids::STAGE_ACTIVATE);
    stage->dispatchEvent(&activate);
    // A second activation without a deactivation between them runs the restore handler again:
    // events are not paired, hence 1 reset and 2 restores.
    stage->dispatchEvent(&activate);
    EXPECT_EQ(gResets, 1);
    EXPECT_EQ(gRestores, 2);
    // The handlers are static and shared by all stages, so they are cleared to keep later tests
    // from changing these counters.
    Stage::setDrawingResetFunctions(nullptr, nullptr);
}

TEST(StageBasics, UpdateRunsTheTreeAndMeasuresNoTimeWhenTheEngineTimeStands) {
    spStage stage(new Stage(false));
    stage->update();
    EXPECT_EQ(stage->getUpdateDuration(), 0);
}

// The scale is the smaller of the two ratios and the rest is split evenly. For 1920 x 1080 and 960
// x 640 the ratios are 2 and 1.6875, so the width is 960 * 1.6875 = 1620 and the left margin (1920
// - 1620) / 2 = 150.
TEST(StageBasics, FitToDisplayLetterboxesTheDesignArea) {
    struct Case {
        VectorT2<int> display, design;
        Rect viewport;
        float scale;
    } cases[] = {
        {{1920, 1080}, {960, 640}, {150, 0, 1620, 1080}, 1.6875f},
        {{800, 600}, {800, 600}, {0, 0, 800, 600}, 1.0f},
        {{600, 800}, {800, 600}, {0, 175, 600, 450}, 0.75f},
    };
    for (const Case& c : cases) {
        spStage stage(new Stage(false));
        stage->fitToDisplay(c.display, c.design);
        EXPECT_EQ(stage->getViewportRect(), c.viewport);
        EXPECT_FLOAT_EQ(stage->getScaleX(), c.scale);
        EXPECT_EQ(stage->getPosition(), Vector2(float(c.viewport.x), float(c.viewport.y)));
        EXPECT_EQ(stage->getSize(), Vector2(float(c.design.x), float(c.design.y)));
    }
}

// A design width of 0 leaves no usable ratio. The call prints a message with its own name and
// leaves viewport and scale as they were.
TEST(StageBasics, FitToDisplayRefusesAnEmptyDesign) {
    spStage stage(new Stage(false));
    testing::internal::CaptureStdout();
    stage->fitToDisplay({800, 600}, {0, 600});
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("fitToDisplay"), std::string::npos);
    EXPECT_EQ(stage->getViewportRect(), Rect());
    EXPECT_EQ(stage->getScale(), Vector2(1, 1));
}

TEST(StageBasics, BoundsCoverTheWindowAndEveryPointIsInside) {
    spStage stage(new Stage(false));
    stage->setPosition(10, 20);
    stage->setSize(100, 50);
    // The bounds start at the window corner in stage coordinates, (-10, -20), and end at the
    // stage's far corner: -10 + 110 = 100 and -20 + 70 = 50.
    EXPECT_EQ(stage->getLocalBounds(), RectF(-10, -20, 110, 70));
    EXPECT_TRUE(stage->isOn(Vector2(-1e6f, -1e6f)));
    EXPECT_TRUE(stage->isOn(Vector2(1e6f, 0)));
}

TEST(StageBasics, DumpStartsWithTheStageTag) {
    spStage stage(new Stage(false));
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(stage->dump().rfind("{Stage}\n{engine::Stage}", 0), 0u);
}

TEST_F(StageRenderFixture, ProjectionIsOrthographicWithTheDocumentedDepthValues) {
    stage->render(nullptr, Rect(0, 0, 800, 600));
    EXPECT_EQ(driver.viewport, Rect(0, 0, 800, 600));
    EXPECT_EQ(driver.clears, 0);
    EXPECT_EQ(material.applies, 1);
    EXPECT_EQ(material.finishes, 1);
    // view x projection: x scaled by 2/w and moved by -1; y flipped.
    EXPECT_FLOAT_EQ(material.matrix[0], 2.0f / 800);
    // With the offsets below, y = 0 maps to 1 and y = 600 to -600 * 2 / 600 + 1 = -1, so the
    // stage's top row lands at the top of clip space.
    EXPECT_FLOAT_EQ(material.matrix[5], -2.0f / 600);
    EXPECT_FLOAT_EQ(material.matrix[12], -1.0f);
    EXPECT_FLOAT_EQ(material.matrix[13], 1.0f);
    // The depth terms are compared bit for bit, since EXPECT_FLOAT_EQ would accept neighbouring
    // values up to 4 units in the last place away.
    EXPECT_EQ(bits(material.matrix[10]), 0x38D1B82Au);
    EXPECT_EQ(bits(material.matrix[14]), 0xB7A7C689u);
    EXPECT_EQ(probe->clips, (std::vector<RectF>{RectF(0, 0, 800, 600)}));
}

TEST_F(StageRenderFixture, ClearColourIsUsedOnlyWhenGiven) {
    const Color black = Color::black();
    stage->render(&black, Rect(0, 0, 800, 600));
    EXPECT_EQ(driver.clears, 1);
}

TEST_F(StageRenderFixture, ClipOuterAreaScissorsTheLetterboxAndPutsTheScissorBack) {
    const Rect found(1, 2, 3, 4);
    // Written straight to the field, so this starting state does not appear in the history counted
    // below.
    driver.scissor = found;
    stage->fitToDisplay({800, 600}, {400, 400});  // viewport (100, 0, 600, 600)
    stage->setClipOuterArea(true);
    stage->render(nullptr, Rect(0, 0, 800, 600));
    ASSERT_EQ(driver.history.size(), 2u);
    // The viewport fills the full height, so its offset is 0 from the top and from the bottom
    // alike; the row flip shows only in ClipOuterAreaFollowsTheHostsOwnFitOfTheStage.
    EXPECT_EQ(driver.history[0], Rect(100, 0, 600, 600));
    EXPECT_EQ(driver.scissor, found);
    EXPECT_EQ(probe->clips, (std::vector<RectF>{RectF(100, 0, 600, 600)}));
}

TEST_F(StageRenderFixture, ScissorOffBeforeIsOffAfter) {
    stage->fitToDisplay({800, 600}, {400, 400});
    stage->setClipOuterArea(true);
    stage->render(nullptr, Rect(0, 0, 800, 600));
    EXPECT_FALSE(driver.scissor.has_value());
}

TEST_F(StageRenderFixture, ClipOuterAreaFollowsTheHostsOwnFitOfTheStage) {
    // The host placed and scaled the stage itself: no viewport was recorded.
    stage->setSize(400, 200);
    stage->setScale(1.5f);
    stage->setPosition(50, 40);  // area (50, 40, 600, 300) in a 600 high window
    stage->setClipOuterArea(true);
    stage->render(nullptr, Rect(0, 0, 800, 600));
    ASSERT_FALSE(driver.history.empty());
    // GL counts rows from the bottom: 600 - 40 - 300 = 260.
    EXPECT_EQ(driver.history[0], Rect(50, 260, 600, 300));
    // Actors get the clip in top-down window coordinates, y = 40, while the driver got the same
    // area as y = 260.
    EXPECT_EQ(probe->clips, (std::vector<RectF>{RectF(50, 40, 600, 300)}));
}

TEST_F(StageRenderFixture, WithoutADriverNothingIsDrawn) {
    IVideoDriver::setInstance(nullptr);
    stage->render(nullptr, Rect(0, 0, 800, 600));
    EXPECT_TRUE(probe->clips.empty());
}

namespace {
int gMainWindowMarker = 0;
void* mainWindow() { return &gMainWindowMarker; }
}  // namespace

// The lookup order is the stage's own window, then the global getter, then null.
TEST(StageBasics, AssociatedWindowFallsBackToTheMainWindow) {
    spStage stage(new Stage(false));
    EXPECT_EQ(stage->getAssociatedWindow(), nullptr);
    Stage::setMainWindowGetter(&mainWindow);
    EXPECT_EQ(stage->getAssociatedWindow(), &gMainWindowMarker);
    int window = 0;
    stage->associateWithWindow(&window);
    EXPECT_EQ(stage->getAssociatedWindow(), &window);
    // Associating a window must not take another reference to the stage, which would keep it alive
    // after its owner lets go.
    EXPECT_EQ(stage->getRefCounter(), 1);
    Stage::setMainWindowGetter(nullptr);
}
