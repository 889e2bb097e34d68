// The nine-slice sprite as an actor: guides and modes from its animation's
// description, its own size kept across frame changes, the grid rebuilt
// lazily after changes, copies equal to the source, and the dump text.
#include "engine/scene/actors/box9_sprite.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "actors_test_support.h"

namespace {

using actors_test::CountingAtlas;
using actors_test::makeAnim;
using namespace engine;

// Feeds nine-slice sprites frames with and without an animation behind them and reads back guides,
// modes, size and cut positions. describedAnim parses an XML element into the fixture's document
// and hands it to a 30 x 20 animation, whose guides reach the sprite through setResAnim. The grid
// tests use a bare 30 x 30 frame instead, so the guides they set by hand stay. A pugi node is a
// handle into its document, which is why the document is a fixture member and outlives each test's
// animation.
class Box9FromDescription : public ::testing::Test {
protected:
    intrusive_ptr<ResAnim> describedAnim(const char* xml) {
        EXPECT_TRUE(doc.load_string(xml));
        intrusive_ptr<ResAnim> anim = makeAnim(atlas.get(), 1, 1, 30, 20);
        anim->setElement(doc.first_child());
        return anim;
    }

    pugi::xml_document doc;
    intrusive_ptr<CountingAtlas> atlas{new CountingAtlas()};
};

TEST_F(Box9FromDescription, GuidesAndModesComeFromTheElement) {
    struct Case {
        const char* xml;
        float x1, x2, y1, y2;
        int vertical, horizontal;
    };
    const Case cases[] = {
        // Missing guides: the whole frame, stretched.
        {"<image/>", 0, 30, 0, 20, Box9Sprite::STRETCHING, Box9Sprite::STRETCHING},
        {"<image guideX1='4' guideX2='26' guideY1='3' guideY2='17' vertical='0' horizontal='1'/>", 4, 26, 3, 17,
         Box9Sprite::TILING, Box9Sprite::TILING_FULL},
    };
    // The animation is declared before the sprite in each round, so the sprite goes first, and
    // both are gone before the next load_string replaces the document's nodes.
    for (const Case& c : cases) {
        auto anim = describedAnim(c.xml);
        spBox9Sprite box(new Box9Sprite());
        box->setResAnim(anim.get());
        EXPECT_FLOAT_EQ(box->getGuideX1(), c.x1) << c.xml;
        EXPECT_FLOAT_EQ(box->getGuideX2(), c.x2) << c.xml;
        EXPECT_FLOAT_EQ(box->getGuideY1(), c.y1) << c.xml;
        EXPECT_FLOAT_EQ(box->getGuideY2(), c.y2) << c.xml;
        EXPECT_EQ(box->getVerticalMode(), c.vertical) << c.xml;
        EXPECT_EQ(box->getHorizontalMode(), c.horizontal) << c.xml;
    }
}

TEST_F(Box9FromDescription, AFrameWithoutAnimationKeepsTheGuides) {
    spBox9Sprite box(new Box9Sprite());
    box->setGuides(1, 2, 3, 4);
    box->setVerticalMode(Box9Sprite::TILING);
    AnimationFrame frame;
    // The frame has a size but no animation, so there is no description to read: guideX2 stays 2
    // instead of becoming 30, the frame's width.
    frame.setSize(30, 30);
    box->setAnimFrame(frame);
    EXPECT_FLOAT_EQ(box->getGuideX2(), 2);
    EXPECT_EQ(box->getVerticalMode(), Box9Sprite::TILING);
}

TEST_F(Box9FromDescription, ShowingAFrameKeepsTheActorsSize) {
    auto anim = describedAnim("<image/>");
    spBox9Sprite box(new Box9Sprite());
    // The size is set before the frame arrives, so a sprite that took its frame's 30 x 20 would
    // fail here.
    box->setSize(100, 50);
    box->setResAnim(anim.get());
    EXPECT_EQ(box->getSize(), Vector2(100, 50));
    // Its bounds are its own rectangle, not the frame's.
    EXPECT_EQ(box->getLocalBounds(), RectF(0, 0, 100, 50));
}

// The worked example of a 30 x 30 frame at 100 x 50: rebuilt after each
// change, not at it.
TEST_F(Box9FromDescription, TheGridFollowsSizeGuidesAndModes) {
    spBox9Sprite box(new Box9Sprite());
    AnimationFrame frame;
    frame.init(nullptr, Diffuse(), RectF(0, 0, 1, 1), RectF(0, 0, 30, 30), Vector2(30, 30));
    box->setAnimFrame(frame);
    box->setGuides(10, 20, 10, 20);
    box->setSize(100, 50);
    // Setters only mark the grid stale. The first position getter builds it, which is why
    // isPrepared turns true after the two reads below.
    EXPECT_FALSE(box->isPrepared());
    // Borders keep their frame size: 10 on the left and 30 - 20 = 10 on the right, so the middle
    // stretches from 10 to 100 - 10 = 90. The rows likewise give 50 - 10 = 40.
    EXPECT_EQ(box->getColumnPositions(), (std::vector<float>{0, 10, 90, 100}));
    EXPECT_EQ(box->getRowPositions(), (std::vector<float>{0, 10, 40, 50}));
    EXPECT_TRUE(box->isPrepared());

    box->setWidth(95);
    EXPECT_FALSE(box->isPrepared());
    box->setHorizontalMode(Box9Sprite::TILING_FULL);
    // The right border starts at 95 - 10 = 85. Tiles of 20 - 10 = 10 units run from 10 to 80, and
    // a cut tile of 5 fills the rest up to 85.
    EXPECT_EQ(box->getColumnPositions(), (std::vector<float>{0, 10, 20, 30, 40, 50, 60, 70, 80, 85, 95}));
    // Guides 0 and 0: the middle is the whole 30-unit frame.
    box->setHorizontalGuides(0, 0);
    // Both borders are empty here: three tiles of 30 reach 90, a cut one of 5 reaches 95, and the
    // repeated 0 and 95 are the zero-width borders.
    EXPECT_EQ(box->getColumnPositions(), (std::vector<float>{0, 0, 30, 60, 90, 95, 95}));
}

TEST_F(Box9FromDescription, ACloneEqualsItsSource) {
    spBox9Sprite box(new Box9Sprite());
    box->setGuides(5, 6, 7, 8);
    box->setHorizontalMode(Box9Sprite::TILING);
    box->setSize(40, 20);
    spActor copy = box->clone();
    auto* clone = dynamic_cast<Box9Sprite*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_FLOAT_EQ(clone->getGuideX1(), 5);
    EXPECT_FLOAT_EQ(clone->getGuideY2(), 8);
    EXPECT_EQ(clone->getHorizontalMode(), Box9Sprite::TILING);
    EXPECT_EQ(clone->getSize(), Vector2(40, 20));
    EXPECT_EQ(clone->getColumnPositions(), box->getColumnPositions());
}

TEST_F(Box9FromDescription, TheDumpNamesGuidesAndModes) {
    spBox9Sprite box(new Box9Sprite());
    box->setGuides(1.5f, 2, 3, 4);
    box->setVerticalMode(Box9Sprite::TILING);
    const std::string text = box->dump();
    // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
    // rest of the sprite's dump free.
    EXPECT_EQ(text.rfind("{Box9Sprite}\nguideX1=1.5 guideX2=2 guideY1=3 guideY2=4 vert=tiling hor=stretching \n"
                         "{Sprite}\n",
                         0),
              0u)
        << text;
}

}  // namespace
