// The statistics overlay on a real GL scene: its figures against what the
// frame did (frame rate from the hand-moved clock, draw calls, render time,
// textures, tweens), trace lines for one frame, the tree button opening and
// closing the inspector through real pointer events, fading under the
// pointer, and its place at the window's corner whatever the stage does.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "debug_test_support.h"
#include "engine/debug/debug_actor.h"
#include "engine/render/native_texture.h"
#include "engine/render/video_driver.h"
#include "engine/scene/actors/sprite.h"
#include "engine/scene/tween.h"

namespace {

using namespace engine;
using debug_test::DeveloperToolsTest;

class Overlay : public DeveloperToolsTest {
protected:
    void SetUp() override {
        DeveloperToolsTest::SetUp();
        if (HasFatalFailure())
            return;
        DebugActor::show();
        ASSERT_TRUE(DebugActor::overlay);
    }
    const std::string& shown() const { return DebugActor::overlay->getShownText(); }
};

TEST_F(Overlay, FrameRateCoversFiftyOneFrames) {
    const int before = DebugActor::fpsFigure;
    for (int i = 0; i < 50; ++i) {
        frame(20);
        EXPECT_EQ(DebugActor::fpsFigure, before) << i;
    }
    frame(20);
    EXPECT_EQ(DebugActor::fpsFigure, 50);
    EXPECT_EQ(shown().rfind("fps=50\n", 0), 0u) << shown();
    // Time stopped over the next 51 frames: the figure stays.
    for (int i = 0; i < 51; ++i)
        frame(0);
    EXPECT_EQ(DebugActor::fpsFigure, 50);
}

TEST_F(Overlay, FiguresAreWhatTheFrameDid) {
    // Three pictures of three textures: three draw calls before the overlay.
    for (int i = 0; i < 3; ++i) {
        spSprite sprite(new Sprite());
        sprite->setAnimFrame(test::MaterialScene::frameOf(scene->solid(4, 4, Color(255, 0, 0)), 4, 4));
        sprite->setPosition(10.0f * i, 100);
        stage->addChild(sprite);
    }
    IVideoDriver::_stats.duration = 7;
    frame();
    char expected[128];
    std::snprintf(expected, sizeof(expected), "update= 0ms render= 7ms textures=%2d tweens=%2d draws= 3",
                  createdTexturesCount, Tween::getLiveCount());
    EXPECT_NE(shown().find(std::string("\n") + expected), std::string::npos) << shown();
    // Exactly two lines without trace lines.
    EXPECT_EQ(shown().find('\n', shown().find('\n') + 1), std::string::npos) << shown();
}

TEST_F(Overlay, TraceLinesShowForOneFrame) {
    DebugActor::addTrace("channels: %d", 16);
    DebugActor::addTrace("second");
    frame();
    EXPECT_NE(shown().find("draws="), std::string::npos);
    EXPECT_EQ(shown().substr(shown().find("\nchannels")), "\nchannels: 16\nsecond\n");
    frame();
    EXPECT_EQ(shown().find("channels"), std::string::npos);
    DebugActor::hide();
    DebugActor::addTrace("while hidden");
    DebugActor::show();
    frame();
    EXPECT_NE(shown().find("while hidden"), std::string::npos);
}

TEST_F(Overlay, TreeButtonOpensAndClosesTheInspector) {
    frame();
    Actor* tree = DebugActor::overlay->getChild("tree");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->getPosition(), Vector2(DebugActor::overlay->getWidth() - 32, 1));
    const Vector2 at = tree->local2global(Vector2(16, 16), stage.get());
    click(at.x, at.y);
    spActor menu(stage->getChild("tree_inspector", Silent));
    ASSERT_TRUE(menu);
    // Below the overlay: the tree button stays reachable, and so does the
    // menu's close button, which lies under no button of the overlay.
    EXPECT_LT(menu->getPriority(), DebugActor::overlay->getPriority());
    frame();
    // The outline leaves the developer tools out.
    EXPECT_EQ(menu->getDescendant("debug_actor", Silent), nullptr);
    click(at.x, at.y);
    EXPECT_EQ(stage->getChild("tree_inspector", Silent), nullptr);
    click(at.x, at.y);
    Actor* again = stage->getChild("tree_inspector", Silent);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, menu.get());
}

TEST_F(Overlay, TouchesOutsideItsButtonsReachTheGame) {
    spActor game(new Actor());
    game->setSize(kWidth, kHeight);
    stage->addChild(game);
    int downs = 0;
    game->addEventListener(TouchEvent::TOUCH_DOWN, EventCallback::fromFunction([&](Event*) { ++downs; }));
    frame();
    touch(TouchEvent::TOUCH_DOWN, 20, 20);  // on the overlay's text
    touch(TouchEvent::TOUCH_UP, 20, 20);
    EXPECT_EQ(downs, 1);
    DebugActor::hide();
    touch(TouchEvent::TOUCH_DOWN, 210, 15);  // where the tree button was
    touch(TouchEvent::TOUCH_UP, 210, 15);
    EXPECT_EQ(downs, 2);
    EXPECT_EQ(stage->getChild("tree_inspector", Silent), nullptr);
}

TEST_F(Overlay, FadesUnderThePointer) {
    frame();
    touch(TouchEvent::MOVE, 20, 20);
    EXPECT_EQ(DebugActor::overlay->getAlpha(), 64);
    touch(TouchEvent::MOVE, 300, 200);
    EXPECT_EQ(DebugActor::overlay->getAlpha(), 255);
}

TEST_F(Overlay, StaysAtTheWindowCornerAtUnitScale) {
    stage->setScale(2);
    stage->setPosition(40, 30);
    frame();
    const Vector2 corner = DebugActor::overlay->local2global(Vector2(0, 0), nullptr);
    const AffineTransform global = computeGlobalTransform(DebugActor::overlay.get());
    EXPECT_NEAR(global.x, 0, 1e-4);
    EXPECT_NEAR(global.y, 0, 1e-4);
    EXPECT_NEAR(global.a, 1, 1e-6);
    (void)corner;
}

TEST_F(Overlay, ShowTwiceAddsOneAndReleaseMakesANewOne) {
    DebugActor::show();
    int overlays = 0;
    for (Actor* a = stage->getFirstChild(); a; a = a->getNextSibling())
        overlays += a->isName("debug_actor");
    EXPECT_EQ(overlays, 1);
    DebugActor* first = DebugActor::overlay.get();
    DebugActor::release();
    EXPECT_FALSE(DebugActor::overlay);
    EXPECT_EQ(stage->getChild("debug_actor", Silent), nullptr);
    DebugActor::show();
    ASSERT_TRUE(DebugActor::overlay);
    EXPECT_NE(stage->getChild("debug_actor", Silent), nullptr);
    (void)first;
}

TEST_F(Overlay, TouchInspectionFlashesTheTouchedActor) {
    spActor game(new Actor());
    game->setName("game");
    game->setSize(100, 100);
    game->setPosition(100, 100);
    stage->addChild(game);
    frame();
    DebugActor::overlay->setTouchInspection(true);
    EXPECT_EQ(DebugActor::overlay->getChild("finger")->countTweens(), 1);
    touch(TouchEvent::TOUCH_DOWN, 150, 150);
    touch(TouchEvent::TOUCH_UP, 150, 150);
    EXPECT_EQ(game->getNumChildren(), 1);
    // The flash removes itself when its tween is done.
    for (int i = 0; i < 100; ++i)
        frame(16);
    EXPECT_EQ(game->getNumChildren(), 0);
    DebugActor::overlay->setTouchInspection(false);
    frame();
    EXPECT_EQ(DebugActor::overlay->getChild("finger")->countTweens(), 0);
    EXPECT_EQ(DebugActor::overlay->getChild("finger")->getAlpha(), 255);
    touch(TouchEvent::TOUCH_DOWN, 150, 150);
    touch(TouchEvent::TOUCH_UP, 150, 150);
    EXPECT_EQ(game->getNumChildren(), 0);
}

}  // namespace
