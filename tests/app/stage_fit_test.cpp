#include "app/stage_fit.h"

#include <gtest/gtest.h>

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
