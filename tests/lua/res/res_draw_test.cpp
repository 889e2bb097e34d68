// What Lua builds from bundle resources, drawn on a real GL context and read
// back: text in a bundle bitmap font, and sprites showing frames that a
// script cut from an image into a described atlas.
#include "tests/lua/res/res_world.h"

#include "engine/scene/actor.h"
#include "lua/kit/lua_kit.h"
#include "tests/support/display_required.h"

namespace {

using engine::Color;

class ResDrawing : public res_test::ResWorld {
protected:
    void SetUp() override {
        ResWorld::SetUp();
        if (vek_test::setUpEnded())
            return;
        makeWorld();
    }

    void draw(const char* global) {
        lua_getglobal(L(), global);
        engine::Actor* actor = LuaIntf::CppObject::fetch<engine::Actor>(L(), -1);
        lua_pop(L(), 1);
        scene->draw(*actor);
    }
    bool lit(int x, int y) const {
        const Color c = scene->pixel(x, y);
        return c.a() > 0 || c.r() > 0 || c.g() > 0 || c.b() > 0;
    }
    // The lit columns of a row, as text: "#" lit, "." not.
    std::string row(int y, int x0, int x1) const {
        std::string out;
        for (int x = x0; x < x1; ++x)
            out += lit(x, y) ? '#' : '.';
        return out;
    }
};

TEST_F(ResDrawing, TextInABundleFontShowsItsGlyphsWhereTheLayoutPutsThem) {
    run(R"(
        font = oxy.ResFontBM("fonts/f.fnt")
        deliver()
        root = oxy.Actor()
        field = oxy.TextField():setFont(font):setFontSize(16):setSize(64, 32):setText("AB A")
        field:setHAlign(oxy.HAlign.LEFT)
        field:setVAlign(oxy.VAlign.TOP)
        field:setPosition(2, 1)
        field:setParent(root)
    )");
    draw("root");
    // Glyph tops: the line's baseline (size 16) less 12, plus the field's y.
    const int top = 1 + 16 - 12;
    // "A" is 8 wide, "B" a bar of 4, each advancing 10; a space advances 6.
    const std::string expected = "..########..####............########....";
    for (int y : {top, top + 5, top + 11})
        EXPECT_EQ(row(y, 0, 40), expected) << "row " << y;
    EXPECT_EQ(row(top - 1, 0, 40), std::string(40, '.'));
    EXPECT_EQ(row(top + 12, 0, 40), std::string(40, '.'));
    // White glyphs: the field's colour over the distance field's inside.
    EXPECT_TRUE(engine::test::colourNear(scene->pixel(5, top + 2), Color(255, 255, 255, 255), 2));
}

TEST_F(ResDrawing, SpritesShowTheFramesCutIntoADescribedAtlas) {
    run(R"(
        local image = oxy.ResAnim("img/pair.png")
        deliver()
        local atlas = oxy.ResAnim(oxy.AtlasDesc():add(1, "img/a.png"))
        atlas:setFramesCount(2)
        atlas:setFrame(1, oxy.AnimFrame(image):initSrc(0, 0, 2, 2))
        atlas:setFrame(2, oxy.AnimFrame(image):initSrc(2, 0, 2, 2))
        root = oxy.Actor()
        for i = 1, 2 do
            local s = oxy.Sprite(atlas:getFrame(i))
            s:setPosition(4 + (i - 1) * 20, 4)
            s:setScale(4)
            s:setParent(root)
        end
    )");
    draw("root");
    EXPECT_TRUE(engine::test::colourNear(scene->pixel(7, 7), Color(255, 0, 0, 255), 2));
    EXPECT_TRUE(engine::test::colourNear(scene->pixel(27, 7), Color(0, 0, 255, 255), 2));
    // Each sprite covers its 8 x 8 pixels and no more.
    EXPECT_EQ(row(6, 0, 40), "....########............########........");
}

}  // namespace
