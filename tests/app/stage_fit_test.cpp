#include "app/stage_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

namespace {

using host::computeStageFit;
using host::StageFit;

struct Case {
    const char* name;
    int dw, dh;
    float w, h;
    bool flipped;
    StageFit expected;
};

TEST(StageFit, ScalesUniformlyAndCentres) {
    const std::vector<Case> cases = {
        {"same size", 800, 480, 800, 480, false, {1, 0, 0}},
        {"half size", 400, 240, 800, 480, false, {0.5f, 0, 0}},
        {"wider window: bars left and right", 1000, 480, 800, 480, false, {1, 100, 0}},
        {"taller window: bars top and bottom", 800, 680, 800, 480, false, {1, 0, 100}},
        {"scaled and centred", 1920, 1080, 1280, 1024, false, {1080.0f / 1024.0f, 0.5f * (1920 - 1280 * (1080.0f / 1024.0f)), 0}},
    };
    for (const Case& c : cases) {
        const StageFit fit = computeStageFit(c.dw, c.dh, c.w, c.h, c.flipped);
        EXPECT_FLOAT_EQ(fit.scale, c.expected.scale) << c.name;
        EXPECT_FLOAT_EQ(fit.x, c.expected.x) << c.name;
        EXPECT_FLOAT_EQ(fit.y, c.expected.y) << c.name;
    }
}

// A stage point p lands at position + p * scale; flipped, the stage's
// corners must still land on the window's drawable area, mirrored.
TEST(StageFit, FlippedStageStaysOnTheWindowAtAnyScale) {
    const std::vector<Case> cases = {
        {"unscaled", 800, 480, 800, 480, true, {}},
        {"scaled down", 400, 240, 800, 480, true, {}},
        {"scaled with bars", 1000, 240, 800, 480, true, {}},
        {"scaled up with bars", 1920, 1200, 800, 480, true, {}},
    };
    for (const Case& c : cases) {
        const StageFit plain = computeStageFit(c.dw, c.dh, c.w, c.h, false);
        const StageFit fit = computeStageFit(c.dw, c.dh, c.w, c.h, true);
        EXPECT_FLOAT_EQ(fit.scale, -plain.scale) << c.name;
        // The stage's origin goes where its far corner was, and back.
        EXPECT_FLOAT_EQ(fit.x, plain.x + c.w * plain.scale) << c.name;
        EXPECT_FLOAT_EQ(fit.y, plain.y + c.h * plain.scale) << c.name;
        EXPECT_FLOAT_EQ(fit.x + c.w * fit.scale, plain.x) << c.name;
        EXPECT_FLOAT_EQ(fit.y + c.h * fit.scale, plain.y) << c.name;
        EXPECT_LE(fit.x, float(c.dw) + 0.01f) << c.name;
        EXPECT_LE(fit.y, float(c.dh) + 0.01f) << c.name;
    }
}

// The stage takes the display's size to the window's shape: the axis with
// room to spare grows, and the stage then fills the window at the scale the
// display is shown at, so a design of the window's size laid out across the
// stage (the smaller of the stage's sides over the design's) lands at scale 1.
TEST(StageFit, TheStageTakesTheWindowsShapeAndAWindowSizedDesignIsDrawnAtScaleOne) {
    const struct {
        const char* name;
        int dw, dh, displayW, displayH;
        float w, h;
    } cases[] = {
        {"800 x 480 on 1280 x 720: wider", 800, 480, 1280, 720, 1280, 768},
        {"800 x 480 on 1024 x 768: taller", 800, 480, 1024, 768, 1280, 768},
        {"the display's shape, its size rounded: the display's size", 819, 614, 1024, 768, 1024, 768},
        {"a bar of a few pixels is filled too", 806, 480, 800, 480, 806, 480},
        {"full screen", 1920, 1080, 1920, 1080, 1920, 1080},
        {"a window larger than its display", 1600, 600, 800, 600, 1600, 600},
        {"no window yet: the display's size", 0, 0, 1280, 720, 1280, 720},
    };
    for (const auto& c : cases) {
        const host::StageSize size = host::stageSizeForWindow(c.dw, c.dh, c.displayW, c.displayH);
        EXPECT_FLOAT_EQ(size.width, c.w) << c.name;
        EXPECT_FLOAT_EQ(size.height, c.h) << c.name;
        if (c.dw <= 0)
            continue;
        // The whole window, no bars.
        const StageFit fit = computeStageFit(c.dw, c.dh, size.width, size.height, false);
        // The whole window, but for less than a pixel.
        EXPECT_LT(fit.x, 0.5f) << c.name;
        EXPECT_LT(fit.y, 0.5f) << c.name;
        EXPECT_NEAR(size.width * fit.scale, float(c.dw), 1.0f) << c.name;
        EXPECT_NEAR(size.height * fit.scale, float(c.dh), 1.0f) << c.name;
        // The page's design actor of the window's size, scaled by the
        // smaller of the stage's sides over its own.
        const float design = std::min(size.width / float(c.dw), size.height / float(c.dh));
        EXPECT_NEAR(design * fit.scale, 1.0f, 0.002f) << c.name;
    }
}

TEST(StageFit, NoAreaKeepsTheIdentity) {
    for (const auto& [dw, dh, w, h] : std::vector<std::tuple<int, int, float, float>>{
             {0, 480, 800, 480}, {800, 0, 800, 480}, {800, 480, 0, 480}, {800, 480, 800, -1}}) {
        const StageFit fit = computeStageFit(dw, dh, w, h, true);
        EXPECT_FLOAT_EQ(fit.scale, 1);
        EXPECT_FLOAT_EQ(fit.x, 0);
        EXPECT_FLOAT_EQ(fit.y, 0);
    }
}

}  // namespace
