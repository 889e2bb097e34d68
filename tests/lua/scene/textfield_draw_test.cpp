// Text fields driven from Lua with the built-in "system" font: alignment,
// wrapping and markup drawn on a real GL context and read back, the font
// objects handed across, and the font's lifetime.
#include "tests/lua/scene/scene_draw_fixture.h"

#include <string>

#include "engine/scene/text/text_field.h"
#include "tests/support/display_required.h"

namespace {

using engine::Color;
using scene_draw::LuaDrawing;

class TextDrawing : public LuaDrawing {
protected:
    void SetUp() override {
        LuaDrawing::SetUp();
        if (vek_test::setUpEnded())
            return;
        engine::Resources* system = engine::system_resources::get();
        ASSERT_NE(system, nullptr);
        font = system->getResFont("system");
        ASSERT_NE(font, nullptr);
        setGlobal("font", font);
    }

    // A field of the whole target showing `text`, after `setup`, drawn.
    void drawText(const std::string& setup) {
        run(R"(
            root = oxy.Actor()
            field = oxy.TextField():setSize(120, 80):setText("Hi")
            field:setParent(root)
        )" + setup);
        draw("root");
    }
    int leftmost() const {
        for (int x = 0; x < kWidth; ++x)
            for (int y = 0; y < kHeight; ++y)
                if (lit(x, y))
                    return x;
        return -1;
    }
    int rightmost() const {
        for (int x = kWidth - 1; x >= 0; --x)
            for (int y = 0; y < kHeight; ++y)
                if (lit(x, y))
                    return x;
        return -1;
    }
    int topmost() const {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (lit(x, y))
                    return y;
        return -1;
    }
    int bottommost() const {
        for (int y = kHeight - 1; y >= 0; --y)
            for (int x = 0; x < kWidth; ++x)
                if (lit(x, y))
                    return y;
        return -1;
    }

    // The most opaque pixel drawn: the colour the glyphs were drawn in.
    Color strongestPixel() const {
        Color strongest;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (pixel(x, y).a() > strongest.a())
                    strongest = pixel(x, y);
        return strongest;
    }

    engine::ResFont* font = nullptr;
};

TEST_F(TextDrawing, FontObjectsCrossAsWritableInAndReadOnlyOut) {
    run(R"(
        local t = oxy.TextField()
        local default = t:getFont()
        assert(default ~= nil, "the system font is the default")
        assert(getmetatable(default).___type == "const_class<oxy.ResFontBM>", getmetatable(default).___type)
        expect_error(function() t:setFont(default) end, "class<oxy.ResFont> expected, got const_class<oxy.ResFontBM>")
        assert(getmetatable(font).___type == "class<oxy.ResFontBM>")
        assert(t:setFont(font) == t)
        assert(t:getFont():getSize() == font:getSize())
        expect_error(function() t:setFont(oxy.Sprite()) end, "class<oxy.ResFont> expected, got class<oxy.Sprite>")
    )");
}

TEST_F(TextDrawing, TheFontScaleIsTheFontSizeOverTheFieldsSize) {
    run(R"(
        local t = oxy.TextField():setFont(font)
        assert(t:getFontScale() == math.huge, "font size 0")
        t:setFontSize(font:getSize())
        assert(t:getFontScale() == 1)
        t:setFontSize(font:getSize() * 2)
        assert(t:getFontScale() == 0.5)
    )");
}

TEST_F(TextDrawing, TheTextRectangleIsLaidOutOnDemand) {
    run(R"(
        local t = oxy.TextField():setSize(120, 80)
        local r = t:getTextRect()
        assert(r:getW() == 0, "empty text")
        t:setText("Hello")
        r = t:getTextRect()
        assert(r:getW() > 0 and r:getH() > 0)
        -- The returned rectangle is a copy.
        t:setText("Hello, Hello")
        assert(t:getTextRect():getW() > r:getW())
    )");
}

TEST_F(TextDrawing, HorizontalAlignmentPlacesTheLine) {
    drawText("field:setHAlign(oxy.HAlign.LEFT)");
    const int left = leftmost();
    ASSERT_GE(left, 0) << "text drawn";
    EXPECT_LT(left, 4);
    drawText("field:setHAlign(oxy.HAlign.RIGHT)");
    EXPECT_GT(rightmost(), kWidth - 5);
    const int rightStart = leftmost();
    drawText("field:setHAlign(oxy.HAlign.MIDDLE)");
    const int middleStart = leftmost();
    EXPECT_GT(middleStart, left + 20);
    EXPECT_LT(middleStart, rightStart - 20);
    // Out of the table: as DEFAULT, which is as LEFT.
    drawText("field:setHAlign(-1)");
    EXPECT_EQ(leftmost(), left);
}

TEST_F(TextDrawing, VerticalAlignmentPlacesTheBlock) {
    drawText("field:setVAlign(oxy.VAlign.TOP)");
    const int top = topmost();
    ASSERT_GE(top, 0);
    EXPECT_LT(top, 20);
    drawText("field:setVAlign(oxy.VAlign.BOTTOM)");
    EXPECT_GT(bottommost(), kHeight - 8);
    const int bottomTop = topmost();
    drawText("field:setVAlign(oxy.VAlign.MIDDLE)");
    EXPECT_GT(topmost(), top + 10);
    EXPECT_LT(topmost(), bottomTop - 10);
    // setAlign: vertical first.
    drawText("field:setAlign(oxy.VAlign.BOTTOM, oxy.HAlign.RIGHT)");
    EXPECT_EQ(topmost(), bottomTop);
    EXPECT_GT(rightmost(), kWidth - 5);
}

TEST_F(TextDrawing, MultilineWrapsAtTheWidthAndFollowsASizeChange) {
    const std::string words = R"(field:setText("one two three four five six seven"):setSize(50, 80))";
    drawText(words);
    const int singleBottom = bottommost();
    EXPECT_GT(rightmost(), 60) << "one line runs past the width";
    drawText(words + ":setMultiline(true)");
    EXPECT_LE(rightmost(), 52);
    EXPECT_GT(bottommost(), singleBottom + 10) << "several lines";
    run(R"(
        local h = field:getTextRect():getH()
        field:setSize(120, 80)
        assert(field:getTextRect():getH() < h, "a wider field needs fewer lines")
    )");
}

TEST_F(TextDrawing, BreakLongWordsSplitsAWordWithoutSpaces) {
    const std::string word = R"(field:setText("abcdefghijklmnopqrstuvwxyz"):setSize(40, 80):setMultiline(true))";
    drawText(word);
    EXPECT_GT(rightmost(), 50);
    drawText(word + ":setBreakLongWords(true)");
    EXPECT_LE(rightmost(), 42);
}

TEST_F(TextDrawing, MarkupColoursItsSpansAndTheActorColourMultiplies) {
    drawText(R"(field:setHtmlText('<div c="ff0000">Hi</div>'))");
    Color strongest = strongestPixel();
    EXPECT_GT(strongest.a(), 200);
    EXPECT_GT(strongest.r(), 200);
    EXPECT_LT(strongest.g(), 10);
    drawText(R"(field:setColor("blue"))");
    strongest = strongestPixel();
    EXPECT_GT(strongest.b(), 200);
    EXPECT_LT(strongest.r(), 10);
}

// The colour forms of the markup: six or eight hexadecimal digits (the
// eight also after 0x) colour the span; a form it cannot read (the web's
// "#rrggbb", a colour's name) leaves the span drawn in the field's white
// instead of making it vanish.
TEST_F(TextDrawing, MarkupColoursOfEveryFormAreDrawn) {
    const struct {
        const char* attribute;
        bool red;  // else white
    } cases[] = {
        {"c=\"FF0000\"", true},   {"c=\"0xFF0000FF\"", true}, {"color=\"ff0000ff\"", true},
        {"c=\"#FF0000\"", false}, {"color='#FF0000'", false},  {"color=\"red\"", false},
        {"c=\"0xFF0000\"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attribute);
        drawText(std::string("field:setHtmlText([[<div ") + c.attribute + ">Hi</div>]])");
        const Color strongest = strongestPixel();
        EXPECT_GT(strongest.a(), 200);
        EXPECT_GT(strongest.r(), 200);
        if (c.red)
            EXPECT_LT(strongest.g(), 10);
        else
            EXPECT_GT(strongest.g(), 200);
    }
}

// Spacing at the limits of an int, over a few symbols and lines, carries the
// layout's positions past what an int holds: the text is laid out with its
// positions held at the far edge, and what stays in the field is drawn.
TEST_F(TextDrawing, SpacingAtTheLimitsLaysOutAndDrawsTheFirstGlyphInPlace) {
    // The first glyph alone: with the spacing below the others lie far outside.
    drawText(R"(field:setText("a"):setHAlign(oxy.HAlign.LEFT):setVAlign(oxy.VAlign.TOP))");
    const int left = leftmost();
    const int top = topmost();
    const int right = rightmost();
    ASSERT_GE(left, 0) << "text drawn";
    // {kerning, lines offset}; each field is laid out in every alignment.
    const char* const cases[][2] = {
        {"-2000000000", "0"}, {"2000000000", "0"},           {"-2147483648", "0"},
        {"2147483647", "0"},  {"0", "-2147483648"},          {"0", "2147483647"},
        {"-2147483648", "-2147483648"},
    };
    for (const auto& [kerning, linesOffset] : cases) {
        const std::string spacing = std::string(":setKerning(") + kerning + "):setLinesOffset(" + linesOffset + ")";
        SCOPED_TRACE(spacing);
        run(std::string(R"(
            for h = 1, 3 do
                for v = 1, 4 do
                    local t = oxy.TextField():setSize(120, 80))") + spacing + R"(
                    t:setMultiline(true):setAlign(v, h):setText("abcdef\nabc de")
                    local r = t:getTextRect()
                    for _, n in ipairs({r:getX(), r:getY(), r:getW(), r:getH()}) do
                        assert(math.abs(n) < math.huge, "a number")
                    end
                end
            end
        )");
        drawText(R"(field:setText("abcdef"):setHAlign(oxy.HAlign.LEFT):setVAlign(oxy.VAlign.TOP))" + spacing);
        if (std::string(linesOffset) == "0") {
            EXPECT_EQ(leftmost(), left) << "the first glyph stays where it was";
            EXPECT_EQ(topmost(), top);
            EXPECT_EQ(rightmost(), right) << "and is the only one in the field";
        }
    }
}

// A text field made by a script holds its font: neither the script dropping
// its font object nor the font's collection going frees it under the field.
TEST_F(TextDrawing, AFieldKeepsItsFontAliveAfterTheCollectionGoes) {
    run(R"(
        root = oxy.Actor()
        field = oxy.TextField():setSize(120, 80):setText("Hi"):setFont(font)
        field:setParent(root)
        font = nil
        collectgarbage()
        collectgarbage()
    )");
    lua_getglobal(L(), "field");
    auto* field = LuaIntf::CppObject::fetch<engine::TextField>(L(), -1);
    lua_pop(L(), 1);
    engine::ResFont* held = field->getFont();
    ASSERT_EQ(held, font);
    engine::system_resources::release();
    EXPECT_EQ(held->getRefCounter(), 1) << "only the field's reference is left";
    run(R"(
        local f = field:getFont()
        assert(f ~= nil and f:getSize() > 0)
        field:setText("Hello")
        field:getTextRect()
    )");
    draw("root");
    run("field:destroy(); field = nil; root = nil; collectgarbage(); collectgarbage()");
    engine::system_resources::initialize();
}

// Actors that scripts leave on the global stage survive their world: the
// next world finds them as their own classes, font and mask still held.
TEST_F(TextDrawing, ScriptActorsOnTheStageOutliveTheirWorld) {
    engine::Stage::setInstance(new engine::Stage(false));
    run(R"(
        local t = oxy.TextField():setFont(font):setText("Hi")
        t:setParent(oxy.getStage())
        local m = oxy.MaskedSprite()
        m:setMask(oxy.Box9Sprite(), true)
        m:setParent(oxy.getStage())
    )");
    world = luaUnit::testing::makeHeadlessWorld(VEK_SCENE_TEST_DIR);
    scene_draw::ensureResourceClasses(L());
    run(R"(
        local t = oxy.getStage():getFirstChild()
        assert(getmetatable(t).___type == "class<oxy.TextField>")
        assert(t:getText() == "Hi" and t:getFont() ~= nil and t:getTextRect():getW() > 0)
        local m = t:getNextSibling()
        assert(getmetatable(m).___type == "class<oxy.MaskedSprite>")
        assert(getmetatable(m:getMask()).___type == "class<oxy.Box9Sprite>" and m:getUseRChannel())
    )");
    engine::Stage::instance()->removeChildren();
    engine::Stage::setInstance(nullptr);
}

}  // namespace
