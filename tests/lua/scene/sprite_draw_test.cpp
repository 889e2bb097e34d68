// Sprites, nine-slice sprites and masked sprites built from Lua with real
// frames and animations, drawn on a real GL context and read back; and the
// sprite members that need resource values.
#include "tests/lua/scene/scene_draw_fixture.h"

#include <pugixml.hpp>
#include <vector>

namespace {

using engine::Color;
using engine::test::colourNear;
using scene_draw::LuaDrawing;

const Color kRed(255, 0, 0, 255);
const Color kGreen(0, 255, 0, 255);
const Color kBlue(0, 0, 255, 255);
// Alpha 0 and red 0: as part of a mask it covers nothing.
const Color kClear(0, 0, 0, 0);

// w x h pixels of one colour.
std::vector<Color> solid(int w, int h, const Color& c) { return std::vector<Color>(size_t(w) * h, c); }

// A w x h image whose left half is `left` and right half `right`.
std::vector<Color> halves(int w, int h, const Color& left, const Color& right) {
    // Pixels go row by row from the top. The split is at w / 2 in whole pixels: for w = 20,
    // columns 0 to 9 are left and 10 to 19 right.
    std::vector<Color> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels.push_back(x < w / 2 ? left : right);
    return pixels;
}

// The tests share one path: pixels become a frame or an animation, a global hands it to Lua, a
// chunk builds actors under the global "root", and draw("root") renders them for pixel() and lit()
// to read. A chunk that is drawn must therefore leave "root" global.
class SpriteDrawing : public LuaDrawing {};

TEST_F(SpriteDrawing, AResourceShowsItsFirstCellAtItsSize) {
    // 2 columns x 2 rows of 10 x 10: red, green / blue, white.
    std::vector<Color> pixels;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            pixels.push_back(y < 10 ? (x < 10 ? kRed : kGreen) : (x < 10 ? kBlue : Color::white()));
    engine::spResAnim anim = animation(20, 20, pixels, 2, 2);
    setGlobal("anim", anim.get());
    // The sprite gives its resource back as a const value, so getFrame, bound for a writable
    // ResAnim, is refused, while getW, bound for a const one, works.
    run(R"(
        root = oxy.Actor()
        s = oxy.Sprite(anim)
        assert(s:getW() == 10 and s:getH() == 10)
        s:setParent(root)
        local r = s:getResAnim()
        assert(getmetatable(r).___type == "const_class<oxy.ResAnim>", getmetatable(r).___type)
        assert(r:getW() == 10)
        expect_error(function() r:getFrame(0) end, "can not be access by const object")
        -- A read-only resource value is a valid source too.
        assert(oxy.Sprite(r):getW() == 10)
    )");
    draw("root");
    EXPECT_TRUE(colourNear(pixel(5, 5), kRed));
    // The green cell lies next to the red one in the image, so a sprite showing more than its
    // first cell would light this pixel.
    EXPECT_FALSE(lit(15, 5));
}

TEST_F(SpriteDrawing, AFrameValueIsShownAndCopiedBack) {
    // Two cells of 10 x 10: frame 0 is red and frame 1 is blue, so the colour tells which frame
    // was shown.
    engine::spResAnim anim = animation(20, 10, halves(20, 10, kRed, kBlue), 2, 1);
    setGlobal("anim", anim.get());
    run(R"(
        root = oxy.Actor()
        local second = anim:getFrame(1)
        s = oxy.Sprite():setAnimFrame(second):setPosition(30, 0)
        s:setParent(root)
        assert(s:getW() == 10 and s:getH() == 10)
        local copy = s:getAnimFrame()
        assert(getmetatable(copy).___type == "class<oxy.AnimFrame>")
        assert(copy:getW() == 10)
        -- A frame of a resource keeps its resource.
        assert(s:getResAnim() ~= nil)
    )");
    draw("root");
    // The sprite starts at x = 30, so this is the centre of its cell, and the origin must stay
    // empty.
    EXPECT_TRUE(colourNear(pixel(35, 5), kBlue));
    EXPECT_FALSE(lit(5, 5));
}

TEST_F(SpriteDrawing, AFramelessResourceKeepsTheSizeAndNilEmptiesTheSprite) {
    // This resource never gets a grid, so it has no frame to take a size from. The sprite must
    // then keep the 30 x 20 set by hand, whereas a real frame replaces it with 8 x 8.
    engine::spResAnim empty(new engine::ResAnim());
    engine::spResAnim anim = animation(8, 8, solid(8, 8, kRed));
    setGlobal("empty", empty.get());
    setGlobal("anim", anim.get());
    run(R"(
        local s = oxy.Sprite(anim)
        s:setSize(30, 20)
        s:setAnimFrame(empty)
        assert(s:getW() == 30 and s:getH() == 20)
        s:setAnimFrame(anim)
        assert(s:getW() == 8)
        s:setAnimFrame(nil)
        assert(s:getW() == 0 and s:getH() == 0 and s:getResAnim() == nil)
        -- Objects of other classes are refused with the class-mismatch error.
        expect_error(function() s:setAnimFrame(oxy.Sprite()) end,
                     "class<oxy.AnimFrame> expected, got class<oxy.Sprite>")
        expect_error(function() oxy.Sprite(oxy.Color()) end, "class<oxy.AnimFrame> expected, got class<oxy.Color>")
    )");
}

TEST_F(SpriteDrawing, FlipsMirrorTheShownAndTheLaterFrames) {
    // The image is not symmetric, so a flip shows as swapped colours: with red on the left, a
    // mirrored sprite has blue at x = 3 and red at x = 16.
    engine::spResAnim anim = animation(20, 10, halves(20, 10, kRed, kBlue));
    setGlobal("anim", anim.get());
    // The sprites are 10 high and placed 20 apart, so each is read on its own row: a at y = 5, b
    // at 25, c at 45. Sprite a sets the flip twice, which must not mirror it back.
    run(R"(
        root = oxy.Actor()
        a = oxy.Sprite(anim):setFlippedX(true):setFlippedX(true)
        a:setParent(root)
        b = oxy.Sprite():setFlippedX(true):setPosition(0, 20)
        b:setAnimFrame(anim)
        b:setParent(root)
        c = oxy.Sprite(anim):setFlippedX(true):setFlippedX(false):setPosition(0, 40)
        c:setParent(root)
    )");
    draw("root");
    EXPECT_TRUE(colourNear(pixel(3, 5), kBlue)) << "mirrored once";
    EXPECT_TRUE(colourNear(pixel(16, 5), kRed));
    EXPECT_TRUE(colourNear(pixel(3, 25), kBlue)) << "a frame shown later arrives mirrored";
    EXPECT_TRUE(colourNear(pixel(3, 45), kRed)) << "true then false restores";
}

TEST_F(SpriteDrawing, AColourRectangleIgnoresItsFrameAndBlendsItsAlpha) {
    engine::spResAnim anim = animation(10, 10, solid(10, 10, kBlue));
    setGlobal("anim", anim.get());
    run(R"(
        root = oxy.Actor()
        local r = oxy.ColorRectSprite():setAnimFrame(anim):setColor("red")
        r:setSize(30, 10)
        r:setParent(root)
        local half = oxy.ColorRectSprite():setSize(10, 10):setPosition(50, 0):setColor(0x00FF00FF)
        half:setAlpha(128)
        half:setParent(root)
        oxy.ColorRectSprite():setColor("white"):setPosition(80, 0):setParent(root)
    )");
    draw("root");
    // The frame gives the bounds (10 x 10), its image is not drawn.
    EXPECT_TRUE(colourNear(pixel(5, 5), kRed));
    // Over a transparent target the colour comes back scaled by its alpha: green 255 * 128 / 255 =
    // 128, with alpha 128. The tolerance of 2 leaves room for rounding.
    EXPECT_TRUE(colourNear(pixel(55, 5), Color(0, 128, 0, 128), 2));
    // The area starts at x = 70, past the half-transparent rectangle that ends at 60, and takes in
    // the white one placed at 80 that was given no size.
    EXPECT_EQ(countLit(70, 0, kWidth, kHeight), 0) << "size 0 x 0 draws nothing";
}

// A 30 x 30 frame of nine 10 x 10 blocks, each its own colour.
std::vector<Color> nineBlocks() {
    // The red value names the block: 10 * (3 * row + column + 1), so 70 is the bottom left and 50
    // the middle.
    const Color blocks[3][3] = {{Color(10, 0, 0, 255), Color(20, 0, 0, 255), Color(30, 0, 0, 255)},
                                {Color(40, 0, 0, 255), Color(50, 0, 0, 255), Color(60, 0, 0, 255)},
                                {Color(70, 0, 0, 255), Color(80, 0, 0, 255), Color(90, 0, 0, 255)}};
    std::vector<Color> pixels;
    // Whole division picks the block: pixel (25, 5) falls in row 0, column 2, which is 30.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            pixels.push_back(blocks[y / 10][x / 10]);
    return pixels;
}

class NineSliceDrawing : public LuaDrawing {
protected:
    // An animation of the nine blocks described by `attributes` of an element.
    engine::spResAnim describedAnimation(const char* attributes) {
        engine::spResAnim anim = animation(30, 30, nineBlocks());
        // A pugi node is only a handle into its document, so the document has to outlive this
        // function. A second call replaces it and leaves the element of the earlier animation
        // without its document.
        document = std::make_unique<pugi::xml_document>();
        const std::string xml = std::string("<image ") + attributes + "/>";
        // An ASSERT cannot be used in a function that returns a value, so a parse error is
        // recorded and the test goes on.
        EXPECT_TRUE(document->load_string(xml.c_str()));
        anim->setElement(document->first_child());
        return anim;
    }
    // Owns the element that the animation of the running test refers to.
    std::unique_ptr<pugi::xml_document> document;
};

TEST_F(NineSliceDrawing, CornersKeepTheirSizeAndTheMiddleStretches) {
    setGlobalFrame("nine", frame(30, 30, nineBlocks()));
    run(R"(
        root = oxy.Actor()
        local b = oxy.Box9Sprite(nine)
        assert(b:getW() == 30 and b:getH() == 30, "the frame's size")
        b:setGuides(10, 20, 10, 20):setSize(90, 60)
        b:setParent(root)
    )");
    // At 90 x 60 with borders of 10, the right column covers x 80 to 89, the bottom row y 50 to
    // 59, and the middle is stretched to 70 x 40. Each sample below lies inside one of these
    // parts.
    draw("root");
    EXPECT_TRUE(colourNear(pixel(5, 5), Color(10, 0, 0, 255)));
    EXPECT_TRUE(colourNear(pixel(85, 5), Color(30, 0, 0, 255)));
    EXPECT_TRUE(colourNear(pixel(5, 55), Color(70, 0, 0, 255)));
    EXPECT_TRUE(colourNear(pixel(85, 55), Color(90, 0, 0, 255)));
    EXPECT_TRUE(colourNear(pixel(45, 30), Color(50, 0, 0, 255)));
    EXPECT_TRUE(colourNear(pixel(45, 5), Color(20, 0, 0, 255)));
    EXPECT_TRUE(colourNear(pixel(5, 30), Color(40, 0, 0, 255)));
    EXPECT_FALSE(lit(95, 30));
}

TEST_F(NineSliceDrawing, TilingEndsAfterTheLastWholeTile) {
    setGlobalFrame("nine", frame(30, 30, nineBlocks()));
    run(R"(
        root = oxy.Actor()
        local b = oxy.Box9Sprite(nine):setGuides(10, 20, 10, 20)
        b:setHorizontalMode(oxy.Box9Sprite.TILING):setSize(95, 30)
        b:setParent(root)
    )");
    draw("root");
    // 75 pixels between the borders hold 7 whole tiles: the right border
    // follows at 80 and nothing is drawn from 90 on.
    EXPECT_TRUE(colourNear(pixel(85, 5), Color(30, 0, 0, 255)));
    // This pixel tells the modes apart: at width 95 a stretched middle would push the right border
    // to 85 to 94 and light it.
    EXPECT_FALSE(lit(92, 5));
}

TEST_F(NineSliceDrawing, ResourceAttributesGiveGuidesAndModes) {
    // The vertical mode is left out, and horizontal "0" must act as tiling, which the empty pixel
    // at x = 92 shows.
    engine::spResAnim anim = describedAnimation(R"(guideX1="10" guideX2="20" guideY1="10" guideY2="20" horizontal="0")");
    setGlobal("anim", anim.get());
    run(R"(
        root = oxy.Actor()
        b = oxy.Box9Sprite(anim)
        assert(b:getW() == 30 and b:getH() == 30, "the size of the first frame")
        b:setSize(95, 30)
        b:setParent(root)
    )");
    draw("root");
    EXPECT_FALSE(lit(92, 5)) << "tiling from the attributes";
    // Guides and modes set before a frame change from a resource are replaced.
    run("b:setHorizontalMode(oxy.Box9Sprite.STRETCHING):setAnimFrame(anim); assert(b:getW() == 95)");
    draw("root");
    EXPECT_FALSE(lit(92, 5));
    // Set after it, they stay.
    run("b:setHorizontalMode(oxy.Box9Sprite.STRETCHING)");
    draw("root");
    // The middle now fills all 75 pixels, so the right border covers 85 to 94.
    EXPECT_TRUE(colourNear(pixel(92, 5), Color(30, 0, 0, 255)));
}

TEST_F(NineSliceDrawing, AModeOutsideTheTableFromAttributesStretches) {
    // Neither value is a known mode, and 4000000000 does not even fit a signed 32-bit int. Both
    // directions must fall back to stretching.
    engine::spResAnim anim =
        describedAnimation(R"(guideX1="10" guideX2="20" guideY1="10" guideY2="20" horizontal="7" vertical="4000000000")");
    setGlobal("anim", anim.get());
    run(R"(
        root = oxy.Actor()
        oxy.Box9Sprite(anim):setSize(95, 65):setParent(root)
    )");
    draw("root");
    EXPECT_TRUE(colourNear(pixel(92, 5), Color(30, 0, 0, 255)));
    // Tiling would fit 4 whole tiles into the 45 pixels of middle height and end the sprite at y =
    // 60, so a lit pixel at 62 proves stretching downwards too.
    EXPECT_TRUE(colourNear(pixel(92, 62), Color(90, 0, 0, 255)));
    EXPECT_TRUE(colourNear(pixel(47, 32), Color(50, 0, 0, 255)));
}

TEST_F(NineSliceDrawing, DefaultsComeFromTheResourceWithoutAttributes) {
    engine::spResAnim anim = describedAnimation("");
    setGlobal("anim", anim.get());
    run(R"(
        root = oxy.Actor()
        oxy.Box9Sprite(anim):setSize(60, 60):setParent(root)
    )");
    draw("root");
    // Guides 0 and the frame's size: the whole frame is the middle, stretched.
    EXPECT_TRUE(colourNear(pixel(5, 5), Color(10, 0, 0, 255)));
    EXPECT_TRUE(colourNear(pixel(55, 55), Color(90, 0, 0, 255)));
    EXPECT_TRUE(colourNear(pixel(30, 30), Color(50, 0, 0, 255)));
}

class MaskDrawing : public LuaDrawing {
protected:
    // A red 20 x 10 masked sprite at (0, 0) and a mask over the same place.
    void build(const std::vector<Color>& maskPixels, const char* setMask) {
        // setMask is Lua text appended to the chunk, so it can use the globals masked and mask.
        // The mask gets no parent: it is never drawn itself and only shapes the masked sprite.
        setGlobalFrame("picture", frame(20, 10, solid(20, 10, kRed)));
        setGlobalFrame("maskFrame", frame(20, 10, maskPixels));
        run(std::string(R"(
            root = oxy.Actor()
            masked = oxy.MaskedSprite(picture)
            assert(masked:getW() == 20)
            masked:setParent(root)
            mask = oxy.Sprite(maskFrame)
        )") + setMask);
        draw("root");
    }
};

TEST_F(MaskDrawing, TheMaskAlphaHidesWhatItDoesNotCover) {
    // The opaque left half of the mask lets the red through, and the clear right half hides it, so
    // x = 4 and x = 16 read the two sides.
    build(halves(20, 10, Color(255, 255, 255, 255), kClear), "masked:setMask(mask)");
    EXPECT_TRUE(colourNear(pixel(4, 5), kRed));
    EXPECT_FALSE(lit(16, 5));
}

TEST_F(MaskDrawing, TheRedChannelIsTheMaskWhenAsked) {
    // Both halves are opaque and differ in red alone, 255 against 0, so only a mask read from the
    // red channel can hide the right half.
    const std::vector<Color> redLeft = halves(20, 10, Color(255, 0, 0, 255), Color(0, 255, 0, 255));
    build(redLeft, "masked:setMask(mask, true)");
    EXPECT_TRUE(colourNear(pixel(4, 5), kRed));
    EXPECT_FALSE(lit(16, 5));
    // The alpha of the same mask covers both halves.
    run("masked:setMask(mask, false)");
    draw("root");
    EXPECT_TRUE(colourNear(pixel(16, 5), kRed));
}

TEST_F(MaskDrawing, AMaskWithoutTextureOrNoMaskDrawsUnmasked) {
    // A sprite without a frame has no texture to mask with. The half-clear mask is built as well,
    // but it is only used in the second step.
    build(halves(20, 10, Color(255, 255, 255, 255), kClear), "masked:setMask(oxy.Sprite())");
    EXPECT_TRUE(colourNear(pixel(16, 5), kRed));
    // With this mask still in force, the pixel at x = 16 would be hidden, so a red one shows that
    // nil took it off.
    run("masked:setMask(mask); masked:setMask(nil)");
    draw("root");
    EXPECT_TRUE(colourNear(pixel(16, 5), kRed));
}

TEST_F(MaskDrawing, TheMaskAppliesToChildrenAndFollowsItsOwnTransform) {
    // The blue child covers the whole masked sprite, so a blue pixel shows that the mask reaches
    // children. Dropping the global and collecting leaves the masked sprite to keep the mask
    // alive.
    build(halves(20, 10, Color(255, 255, 255, 255), kClear), R"(
        masked:setMask(mask)
        oxy.ColorRectSprite():setSize(20, 10):setPosition(0, 0):setColor("blue"):setParent(masked)
        mask = nil
        collectgarbage()
        collectgarbage()
    )");
    EXPECT_TRUE(colourNear(pixel(4, 5), kBlue)) << "a child, under the mask's covered half";
    EXPECT_FALSE(lit(16, 5));
    // Moving the mask (not in the scene at all) moves the covered part.
    run("masked:getMask():setX(10)");
    draw("root");
    // The opaque half now covers x 10 to 19, so the pixel that was hidden before shows the child.
    EXPECT_TRUE(colourNear(pixel(16, 5), kBlue));
}

// getResAnim hands out a counted reference: the resource object stays valid
// for the script after its owner dropped it.
TEST_F(SpriteDrawing, AResourceValueOutlivesItsOwnersReference) {
    engine::spResAnim anim = animation(8, 8, solid(8, 8, kRed));
    setGlobal("anim", anim.get());
    // The full collection finalizes the dropped global, so its reference is gone before the count
    // is read. The count of 2 also shows that the sprite adds none of its own.
    run("s = oxy.Sprite(anim); anim = nil; kept = s:getResAnim(); collectgarbage()");
    EXPECT_EQ(anim->getRefCounter(), 2) << "the test's and the script value's";
    // From here the script's kept value holds the last reference, so reading its width after the
    // sprite is emptied proves that this reference is a counted one.
    anim.reset();
    run("s:setAnimFrame(nil); collectgarbage(); assert(kept:getW() == 8)");
}

}  // namespace
