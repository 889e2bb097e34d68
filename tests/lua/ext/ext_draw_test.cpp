// Tagged text that Lua builds with a text font of the bundle, drawn on a
// real GL context and read back: the glyphs from the page the field was
// made with, in the tag colours, beside the actor's own colour.
#include "tests/lua/ext/ext_world.h"

#include "engine/scene/actor.h"
#include "lua/kit/lua_kit.h"

namespace {

using engine::Color;
using engine::test::colourNear;

class ExtDrawing : public ext_test::ExtWorldMade {
protected:
    void draw(const char* global) {
        lua_getglobal(L(), global);
        engine::Actor* actor = LuaIntf::CppObject::fetch<engine::Actor>(L(), -1);
        lua_pop(L(), 1);
        scene->draw(*actor);
    }
};

TEST_F(ExtDrawing, TaggedTextInTheBundlesFont) {
    run("local f = oxy.VekResFont('fonts/t.vek') deliver()\n"
        "text = oxy.VekText(f):setText('A{blue}B'):setColor(0x00FF00FF)\n");
    draw("text");
    EXPECT_TRUE(colourNear(scene->pixel(1, 1), Color(0, 255, 0, 255), 2));  // the actor's colour on white
    EXPECT_TRUE(colourNear(scene->pixel(4, 4), Color(0, 0, 0, 0)));
    EXPECT_TRUE(colourNear(scene->pixel(7, 4), Color(0, 0, 255, 255), 2));
    EXPECT_TRUE(colourNear(scene->pixel(12, 4), Color(0, 0, 0, 0)));
}

TEST_F(ExtDrawing, ThePageChosenAtConstruction) {
    run("local f = oxy.VekResFont('fonts/t.vek') deliver()\n"
        "text = oxy.VekText(f, 1):setText('A')\n"
        "none = oxy.VekText(f, 2):setText('A')\n");
    draw("text");
    EXPECT_TRUE(colourNear(scene->pixel(1, 1), Color(255, 0, 0, 255), 2));  // white text on the red page
    draw("none");
    EXPECT_TRUE(colourNear(scene->pixel(1, 1), Color(0, 0, 0, 0)));  // a page the font lacks: nothing
}

}  // namespace
