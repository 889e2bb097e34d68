// The actor-tree inspector: one page per actor with its line and, for
// actors with children, an expand box and a holder; closed nodes for
// invisible actors; the developer tools left out; lines at least 300 wide;
// the wheel scrolling by 10.
#include <gtest/gtest.h>

#include "debug_test_support.h"
#include "engine/debug/debug_actor.h"
#include "engine/debug/tree_inspector.h"

namespace {

using namespace engine;
using debug_test::DeveloperToolsTest;

class TreeInspection : public DeveloperToolsTest {
protected:
    // The parent holds the new actor too, so callers may drop the result or use it as the parent
    // of a nested call.
    spActor child(Actor* parent, const char* name, bool visible = true) {
        spActor a(new Actor());
        a->setName(name);
        a->setSize(20, 20);
        a->setVisible(visible);
        parent->addChild(a);
        return a;
    }

    // root: leaf, hidden (with one child), shown (with one child).
    void build() {
        // The order of the children fixes the indices for page(): 0 is the leaf, 1 the hidden
        // actor and 2 the shown one. The tree is complete before setup() makes its pages.
        root = new Actor();
        root->setName("root");
        child(root.get(), "leaf");
        child(child(root.get(), "hidden", false).get(), "inside hidden");
        child(child(root.get(), "shown").get(), "inside shown");
        inspector = new TreeInspector();
        inspector->setup(Vector2(300, 200), root);
    }

    // Steps along the siblings in the root page's holder and gives null for an index past the last
    // one. The root must have children, since a page without them has no holder.
    TreeInspectorPage* page(int index) {
        Actor* holder = inspector->getRootPage()->getHolder();
        Actor* a = holder->getFirstChild();
        for (int i = 0; i < index && a; ++i)
            a = a->getNextSibling();
        return static_cast<TreeInspectorPage*>(a);
    }

    spActor root;
    spTreeInspector inspector;
};

TEST_F(TreeInspection, PagesFollowTheTree) {
    build();
    TreeInspectorPage* rootPage = inspector->getRootPage();
    // The root page has no box even though it has children: it starts open, and there is nothing
    // to click to close it.
    EXPECT_EQ(rootPage->getExpandBox(), nullptr);
    EXPECT_TRUE(rootPage->isOpen());
    EXPECT_EQ(rootPage->getHolder()->getNumChildren(), 3);
    // Leaf: no box, no holder.
    EXPECT_EQ(page(0)->getExpandBox(), nullptr);
    EXPECT_EQ(page(0)->getHolder(), nullptr);
    // Hidden: closed, empty box; shown: open, ticked box.
    ASSERT_NE(page(1)->getExpandBox(), nullptr);
    EXPECT_FALSE(page(1)->isOpen());
    EXPECT_EQ(page(1)->getExpandBox()->getRow(), 0);
    EXPECT_TRUE(page(2)->isOpen());
    EXPECT_EQ(page(2)->getExpandBox()->getRow(), 1);
    EXPECT_GE(page(0)->getLine()->getWidth(), TreeInspectorLine::kTextWidth);
}

TEST_F(TreeInspection, ClickingTheBoxOpensTheNode) {
    build();
    stage->addChild(inspector);
    frame();
    const float closedHeight = inspector->getRootPage()->getHeight();
    Button* box = page(1)->getExpandBox();
    // Events are given in stage coordinates, so a point inside the box is converted first. Opening
    // the node leaves the box where it was, and the same point therefore closes it again.
    const Vector2 at = box->local2global(Vector2(4, 4), stage.get());
    click(at.x, at.y);
    EXPECT_TRUE(page(1)->isOpen());
    EXPECT_EQ(box->getRow(), 1);
    EXPECT_GT(inspector->getRootPage()->getHeight(), closedHeight);
    click(at.x, at.y);
    EXPECT_FALSE(page(1)->isOpen());
    // An exact comparison: closing must take back all the height that opening added.
    EXPECT_EQ(inspector->getRootPage()->getHeight(), closedHeight);
}

TEST_F(TreeInspection, LeavesTheDeveloperToolsOut) {
    // The tools are shown before the pages are made, so there is something to leave out. The one
    // page expected is the one for "game".
    DebugActor::show();
    child(stage.get(), "game");
    inspector = new TreeInspector();
    inspector->setup(Vector2(300, 200), stage);
    Actor* holder = inspector->getRootPage()->getHolder();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->getNumChildren(), 1);
}

TEST_F(TreeInspection, WheelScrollsTenUnitsANotch) {
    build();
    stage->addChild(inspector);
    frame();
    const float y = inspector->getRootPage()->getY();
    touch(TouchEvent::WHEEL_DOWN, 50, 50);
    EXPECT_EQ(inspector->getRootPage()->getY(), y - 10);
    // Two notches up from y - 10 end at y + 10, so scrolling is not held at the starting position.
    touch(TouchEvent::WHEEL_UP, 50, 50);
    touch(TouchEvent::WHEEL_UP, 50, 50);
    EXPECT_EQ(inspector->getRootPage()->getY(), y + 10);
    // Once off the stage the inspector must no longer react to the wheel, so the last notch leaves
    // y + 10 unchanged.
    inspector->detachFromParent();
    touch(TouchEvent::WHEEL_UP, 50, 50);
    EXPECT_EQ(inspector->getRootPage()->getY(), y + 10);
}

TEST(SubtreeRect, CoversVisibleDescendantsByPositionAndSize) {
    spActor a(new Actor()), b(new Actor()), c(new Actor());
    a->setSize(10, 10);
    b->setPosition(-5, 20);
    b->setSize(10, 10);
    b->setScale(3);  // ignored
    c->setPosition(100, 100);
    c->setSize(5, 5);
    c->setVisible(false);
    a->addChild(b);
    a->addChild(c);
    // a spans 0 to 10 both ways and b spans -5 to 5 across and 20 to 30 down, so together they
    // reach from (-5, 0) to (10, 30), which is 15 x 30. Counting the invisible c would stretch
    // this to 105 both ways.
    EXPECT_EQ(subtreeRect(*a), RectF(-5, 0, 15, 30));
}

}  // namespace
