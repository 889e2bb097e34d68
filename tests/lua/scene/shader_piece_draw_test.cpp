// Shader pieces built from Lua and drawn on a real GL context: a parameter
// moved by a uniform tween under the test's clock reaches the pixels, a
// piece shared by two sprites draws both with the same value, and a piece
// switched off or taken away leaves the plain drawing.
#include "tests/lua/scene/scene_draw_fixture.h"
#include "tests/support/display_required.h"

#include <vector>

namespace {

using engine::Color;
using engine::test::colourNear;
using scene_draw::LuaDrawing;

// With three different channel values, a scaled texel can be checked channel by channel: at amount
// 0.5 it reads (100, 50, 25).
const Color kTexel(200, 100, 50, 255);

class ShaderPieceDrawing : public LuaDrawing {
protected:
    void SetUp() override {
        LuaDrawing::SetUp();
        // A skip in the base SetUp returns only from that function, so without this check run()
        // would reach for a world that was not made.
        if (vek_test::setUpEnded())
            return;
        setGlobalFrame("texel", frame(10, 10, std::vector<Color>(100, kTexel)));
        // The sprites, the root and the piece go through globals because each run() is a separate
        // chunk. An amount of 1 leaves the texel as it is, so any change comes from the test.
        run(R"(
            root = oxy.Actor()
            function sprite(x)
                local s = oxy.Sprite():setAnimFrame(texel):setPosition(x, 0)
                s:setParent(root)
                return s
            end
            piece = oxy.ShaderBasePre()
                :setSource("uniform mediump float amount;\n" ..
                           "lowp vec4 modify_base_pre(lowp vec4 base) { return vec4(base.rgb * amount, base.a); }")
                :setUniform("amount", 1)
        )");
    }
    void TearDown() override {
        // The base TearDown drops the Lua world before the scene, so the renderer lets go of the
        // piece first, while both still exist.
        if (scene && scene->ok())
            scene->renderer().setShaderBasePre(nullptr);
        LuaDrawing::TearDown();
    }
    // Samples the centre of a 10 x 10 sprite placed at (x, 0), away from its edges.
    Color at(int x) const { return pixel(x + 5, 5); }
    static std::string text(const Color& c) {
        return std::to_string(c.r()) + "," + std::to_string(c.g()) + "," + std::to_string(c.b()) + "," +
               std::to_string(c.a());
    }
};

TEST_F(ShaderPieceDrawing, ATweenedParameterReachesThePixelsFrameByFrame) {
    run(R"(
        withPiece = sprite(0):setShaderBasePre(piece)
        plain = sprite(20)
        piece:addTween(oxy.ShaderBasePre.TweenUniform("amount", 0))
    )");
    struct Step {
        int dt;
        Color shaded;
    };
    // Each dt adds to the ones before: after 25 the amount is 0.75 (50 * 0.75 = 37.5, read as 38),
    // after 50 it is 0.5, after 100 it is 0. The last step runs past the end and must stay black.
    const Step steps[] = {
        {0, kTexel}, {25, Color(150, 75, 38, 255)}, {25, Color(100, 50, 25, 255)}, {50, Color(0, 0, 0, 255)},
        {50, Color(0, 0, 0, 255)},
    };
    for (const Step& step : steps) {
        run("scenetest.update(root, " + std::to_string(step.dt) + ")");
        draw("root");
        EXPECT_TRUE(colourNear(at(0), step.shaded)) << "after " << step.dt << ": " << text(at(0));
        EXPECT_TRUE(colourNear(at(20), kTexel)) << "the plain sprite: " << text(at(20));
    }
}

// The plain sprite sits between the two shaded ones, so the piece has to be dropped and taken up
// again within one draw. A tween advanced once per user would reach 100 and draw black.
TEST_F(ShaderPieceDrawing, TwoSpritesSharingAPieceDrawWithOneValue) {
    run(R"(
        sprite(0):setShaderBasePre(piece)
        sprite(20)
        sprite(40):setShaderBasePre(piece)
        piece:addTween(oxy.ShaderBasePre.TweenUniform("amount", 0))
        scenetest.update(root, 50)
    )");
    draw("root");
    EXPECT_TRUE(colourNear(at(0), Color(100, 50, 25, 255)));
    EXPECT_TRUE(colourNear(at(20), kTexel));
    EXPECT_TRUE(colourNear(at(40), Color(100, 50, 25, 255))) << "advanced once, not twice";
}

TEST_F(ShaderPieceDrawing, APieceSwitchedOffOrTakenAwayLeavesThePlainDrawing) {
    run("s = sprite(0):setShaderBasePre(piece:setUniform('amount', 0.5))");
    draw("root");
    EXPECT_TRUE(colourNear(at(0), Color(100, 50, 25, 255)));
    run("piece:setEnabled(false)");
    draw("root");
    EXPECT_TRUE(colourNear(at(0), kTexel)) << "switched off";
    // The piece stayed on the sprite while disabled and kept its 0.5, so enabling it is enough.
    run("piece:setEnabled(true)");
    draw("root");
    EXPECT_TRUE(colourNear(at(0), Color(100, 50, 25, 255))) << "on again";
    run("s:setShaderBasePre(nil)");
    draw("root");
    EXPECT_TRUE(colourNear(at(0), kTexel)) << "taken away";
}

}  // namespace
