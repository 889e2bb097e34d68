// Blend modes and clip rectangles set from Lua, drawn on a real GL context
// and read back.
#include "tests/lua/scene/scene_draw_fixture.h"

#include <cstdio>
#include <string>

namespace {

using engine::Color;
using engine::test::colourNear;
using scene_draw::LuaDrawing;

// Both colours are opaque, so modes that differ only in their use of source alpha give the same
// pixel, as PREMUL_ALPHA and DISABLED do.
struct BlendCase {
    const char* mode;  // an expression of the script
    Color expected;    // source (60, 80, 100, 255) over destination (100, 150, 200, 255)
};

class BlendModes : public LuaDrawing, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(BlendModes, CombineTheRectangleWithWhatIsBehindIt) {
    const BlendCase& c = GetParam();
    // The mode is pasted in as script text, so -1 works as well as a named constant. root is
    // global because draw is given its name.
    run(R"(
        root = oxy.Actor()
        local back = oxy.ColorRectSprite():setSize(120, 80):setColor(0x6496C8FF)
        back:setParent(root)
        local front = oxy.ColorRectSprite():setPosition(20, 20):setSize(40, 40):setColor(0x3C5064FF)
        front:setBlendMode()" + std::string(c.mode) + R"()
        front:setParent(root)
    )");
    draw("root");
    // (40, 40) is the middle of the front square, which covers 20..60; the tolerance leaves room
    // for rounding. (5, 5) lies on the back rectangle alone.
    EXPECT_TRUE(colourNear(pixel(40, 40), c.expected, 2)) << c.mode;
    EXPECT_TRUE(colourNear(pixel(5, 5), Color(100, 150, 200, 255), 1)) << "outside the rectangle";
}

// On red, source 60 over destination 100: MULTIPLE is 60 * 100 / 255 = 23.5, SCREEN is 60 + 100 -
// 23.5 = 136.5, INVERSE is 60 * (255 - 100) / 255 = 36.5, and L_SUBSTRACT is 100 - 60 = 40 with
// alpha left at 255. ADD clamps blue, 100 + 200, to 255. INVERSE treats alpha like a colour, which
// gives 0.
INSTANTIATE_TEST_SUITE_P(
    FromLua, BlendModes,
    ::testing::Values(BlendCase{"oxy.BlendMode.PREMUL_ALPHA", Color(60, 80, 100, 255)},
                      BlendCase{"oxy.BlendMode.DISABLED", Color(60, 80, 100, 255)},
                      BlendCase{"oxy.BlendMode.ADD", Color(160, 230, 255, 255)},
                      BlendCase{"oxy.BlendMode.MULTIPLE", Color(24, 47, 78, 255)},
                      BlendCase{"oxy.BlendMode.SCREEN", Color(137, 183, 222, 255)},
                      BlendCase{"oxy.BlendMode.INVERSE", Color(36, 33, 22, 0)},
                      BlendCase{"oxy.BlendMode.L_SUBSTRACT", Color(40, 70, 100, 255)},
                      BlendCase{"oxy.BlendMode.L_LIGHTEN", Color(100, 150, 200, 255)},
                      BlendCase{"oxy.BlendMode.L_DARKEN", Color(60, 80, 100, 255)},
                      // Unknown modes get the one-zero state: the source replaces.
                      BlendCase{"-1", Color(60, 80, 100, 255)}),
    [](const ::testing::TestParamInfo<BlendCase>& info) {
        // gtest accepts only letters, digits and underscores here, and the names must be unique;
        // "-1" becomes "_1".
        std::string name = info.param.mode;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// A colour tween from Lua, run to its end, shows in the drawing.
TEST_F(LuaDrawing, AColourTweenChangesWhatIsDrawn) {
    run(R"(
        root = oxy.Actor()
        local rect = oxy.ColorRectSprite():setSize(120, 80):setColor("white")
        rect:setParent(root)
        rect:addTween(oxy.VStyleActor.TweenColor("blue"))
        scenetest.update(root, 0)
        scenetest.update(root, 200)
    )");
    draw("root");
    EXPECT_TRUE(colourNear(pixel(60, 40), Color(0, 0, 255, 255)));
}

class ClipDrawing : public LuaDrawing {
protected:
    // A 40 x 40 green child at (0, 0) of a 20 x 20 clip actor at (10, 10).
    void build(const char* setup) {
        // setup joins the same chunk after the tree is built, so it can change clip before the one
        // draw. On screen the child covers 10..50 and the clip 10..30.
        run(std::string(R"(
            root = oxy.Actor()
            clip = oxy.ClipRectActor():setPosition(10, 10):setSize(20, 20)
            clip:setParent(root)
            local child = oxy.ColorRectSprite():setSize(40, 40):setColor("lime")
            child:setParent(clip)
        )") + setup);
        draw("root");
    }
};

TEST_F(ClipDrawing, ClippingOnShowsOnlyThePartInside) {
    build("");
    EXPECT_TRUE(lit(15, 15));
    EXPECT_TRUE(lit(29, 29));
    EXPECT_FALSE(lit(35, 35));
    EXPECT_FALSE(lit(45, 15));
    EXPECT_EQ(countLit(0, 0, kWidth, kHeight), 20 * 20);
}

TEST_F(ClipDrawing, ClippingOffDrawsTheWholeChild) {
    build("clip:setClipping(false)");
    EXPECT_TRUE(lit(45, 45));
    EXPECT_EQ(countLit(0, 0, kWidth, kHeight), 40 * 40);
}

TEST_F(ClipDrawing, ASizeOfZeroHidesTheChildren) {
    // An empty clip has to hide the child, not count as no clip at all.
    build("clip:setSize(0, 0)");
    EXPECT_EQ(countLit(0, 0, kWidth, kHeight), 0);
}

TEST_F(ClipDrawing, NestedClipsThatDoNotOverlapDrawNothing) {
    // inner lands at 60..80 on screen, past the outer clip's end at 30. The green child is hidden
    // so that a lit pixel could come only from the red one.
    build(R"(
        local inner = oxy.ClipRectActor():setPosition(50, 50):setSize(20, 20)
        inner:setParent(clip)
        oxy.ColorRectSprite():setSize(20, 20):setColor("red"):setParent(inner)
        clip:getFirstChild():setVisible(false)
    )");
    EXPECT_EQ(countLit(0, 0, kWidth, kHeight), 0);
}

TEST_F(ClipDrawing, NestedClipsClipToBoth) {
    build(R"(
        clip:getFirstChild():setVisible(false)
        local inner = oxy.ClipRectActor():setPosition(10, 10):setSize(20, 20)
        inner:setParent(clip)
        oxy.ColorRectSprite():setSize(20, 20):setColor("red"):setParent(inner)
    )");
    // Inner covers (20..40) on screen; the outer clip keeps (20..30).
    EXPECT_EQ(countLit(0, 0, kWidth, kHeight), 10 * 10);
    EXPECT_TRUE(lit(25, 25));
}

}  // namespace
