// The nine-slice grid from the frame, the guides and the actor size: the
// worked layouts of the stretching and tiling modes, the texture spans of
// the border and middle columns, and the guards against degenerate middles.
#include "engine/scene/actors/box9_grid.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using engine::Box9Axis;
using engine::Box9AxisGrid;
using engine::Box9Mode;

// A 30-unit frame filling its texture (texture coordinates 0..1), middle
// segment 10..20.
Box9Axis frame30(float size, Box9Mode mode) {
    Box9Axis axis;
    axis.size = size;
    axis.source = 0;
    axis.sourceSize = 1;
    axis.dest = 0;
    axis.destSize = 30;
    axis.frameSize = 30;
    axis.guide1 = 10;
    axis.guide2 = 20;
    axis.mode = int(mode);
    return axis;
}

std::vector<float> layout(const Box9Axis& axis) {
    Box9AxisGrid grid;
    engine::buildBox9Axis(axis, grid);
    return grid.positions;
}

TEST(Box9Grid, ModesLayTheColumnsOut) {
    struct Case {
        const char* name;
        float size;
        Box9Mode mode;
        std::vector<float> expected;
    };
    const Case cases[] = {
        {"stretch 100", 100, Box9Mode::Stretching, {0, 10, 90, 100}},
        {"stretch 50", 50, Box9Mode::Stretching, {0, 10, 40, 50}},
        {"tile 100", 100, Box9Mode::Tiling, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
        // 90 lies beyond the last border start 85: the repetitions end at 80
        // and the drawing is 90 wide.
        {"tile 95", 95, Box9Mode::Tiling, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90}},
        {"tile full 95", 95, Box9Mode::TilingFull, {0, 10, 20, 30, 40, 50, 60, 70, 80, 85, 95}},
        // Smaller than both borders: a middle of negative width, still laid out.
        {"stretch 15", 15, Box9Mode::Stretching, {0, 10, 5, 15}},
        {"other mode", 100, Box9Mode(7), {0, 10}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(layout(frame30(c.size, c.mode)), c.expected) << c.name;
}

TEST(Box9Grid, TextureCoordinatesOfTheCutLines) {
    Box9Axis axis = frame30(100, Box9Mode::Stretching);
    axis.source = 0.25f;
    axis.sourceSize = 0.5f;
    Box9AxisGrid grid;
    engine::buildBox9Axis(axis, grid);
    EXPECT_FLOAT_EQ(grid.coords[0], 0.25f);
    EXPECT_FLOAT_EQ(grid.coords[1], 0.25f + 0.5f / 3);
    EXPECT_FLOAT_EQ(grid.coords[2], 0.25f + 1.0f / 3);
    EXPECT_FLOAT_EQ(grid.coords[3], 0.75f);

    struct Span {
        int column;
        float start, end;
    };
    const Span spans[] = {{0, grid.coords[0], grid.coords[1]},
                          {1, grid.coords[1], grid.coords[2]},
                          {2, grid.coords[2], grid.coords[3]}};
    for (const Span& s : spans) {
        float start = 0, end = 0;
        engine::box9SourceSpan(grid, s.column, 3, start, end);
        EXPECT_FLOAT_EQ(start, s.start) << s.column;
        EXPECT_FLOAT_EQ(end, s.end) << s.column;
    }
}

TEST(Box9Grid, AGuideTwoOfZeroMeansTheFrameEnd) {
    Box9Axis axis = frame30(100, Box9Mode::Stretching);
    axis.guide1 = 0;
    axis.guide2 = 0;
    EXPECT_EQ(layout(axis), (std::vector<float>{0, 0, 100, 100}));
}

// A trimmed frame (its picture starts 5 units into the frame) is placed by
// the stretch factor of the middle.
TEST(Box9Grid, ATrimmedFrameStartsByTheStretchFactor) {
    Box9Axis axis = frame30(100, Box9Mode::Stretching);
    axis.guide1 = 0;
    axis.guide2 = 30;
    axis.dest = 6;
    axis.destSize = 18;
    // rs = 100, m = 30, k = 100 / 30: left = 6 k = 20, right = 24 k = 80.
    const std::vector<float> xs = layout(axis);
    ASSERT_EQ(xs.size(), 4u);
    EXPECT_FLOAT_EQ(xs[0], 20);
    EXPECT_FLOAT_EQ(xs[2], 80);
    EXPECT_FLOAT_EQ(xs[3], 80);
}

// A flipped frame's source runs backwards; the guide coordinates stay inside it.
TEST(Box9Grid, AFlippedSourceKeepsItsGuidesInside) {
    Box9Axis axis = frame30(100, Box9Mode::Stretching);
    axis.source = 1;
    axis.sourceSize = -1;
    Box9AxisGrid grid;
    engine::buildBox9Axis(axis, grid);
    EXPECT_FLOAT_EQ(grid.coords[1], 1 - 1.0f / 3);
    EXPECT_FLOAT_EQ(grid.coords[2], 1 - 2.0f / 3);
    EXPECT_FLOAT_EQ(grid.coords[3], 0);
}

// Repeating a middle of no width never reaches the last border; the axis is
// laid out as stretched instead of looping.
TEST(Box9Grid, DegenerateMiddlesUnderTilingAreStretched) {
    struct Case {
        const char* name;
        float guide1, guide2, size;
    };
    const Case cases[] = {
        {"zero width", 15, 15, 100},
        {"negative width", 20, 10, 100},
        {"too many repetitions", 10, 10.001f, 1.0e6f},
    };
    for (const Case& c : cases) {
        for (Box9Mode mode : {Box9Mode::Tiling, Box9Mode::TilingFull}) {
            Box9Axis axis = frame30(c.size, mode);
            axis.guide1 = c.guide1;
            axis.guide2 = c.guide2;
            Box9Axis stretched = axis;
            stretched.mode = int(Box9Mode::Stretching);
            const std::vector<float> xs = layout(axis);
            EXPECT_EQ(xs, layout(stretched)) << c.name;
            EXPECT_EQ(xs.size(), 4u) << c.name;
        }
    }
}

}  // namespace
