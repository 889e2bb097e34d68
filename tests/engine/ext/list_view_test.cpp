// The list view: items found by position, the content measured from them,
// items brought to a point of the view, magnetic snaps after releases and
// at the ends of flings, and lists that come to rest whatever their size.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/ext/list_view_actor.h"
#include "tests/engine/ext/view_fixture.h"

namespace {

using engine::ListViewActor;
using engine::ListViewMagnetic;
using engine::Vector2;

class ListView : public ext_test::ViewFixture {
protected:
    // A vertical list of 100 x 100 with `count` items of 100 x 40 stacked.
    ListViewActor* stacked(int count, float itemHeight = 40) {
        list = new ListViewActor();
        place(list.get(), 100, 100);
        content = box(0, 0, 0, 0);
        list->setContent(content.get());
        for (int i = 0; i < count; ++i)
            box(0, float(i) * itemHeight, 100, itemHeight, content.get());
        list->refresh();
        return list.get();
    }
    float y() const { return content->getY(); }
    void settle() { frames(*list, 300, 16); }

    engine::spListViewActor list;
    engine::spActor content;
};

TEST_F(ListView, AnEmptyListFindsNothingAndSnapsNowhere) {
    stacked(0);
    EXPECT_EQ(content->getSize(), Vector2(0, 0));
    EXPECT_EQ(list->itemAt(0), nullptr);
    EXPECT_EQ(list->indexOf(content.get()), -1);
    EXPECT_EQ(list->indexOf(nullptr), -1);
    list->setMagneticType(ListViewMagnetic::CENTER);
    EXPECT_FALSE(list->isAutoScrolling());
}

TEST_F(ListView, WithoutContentNothingFails) {
    list = new ListViewActor();
    place(list.get(), 100, 100);
    list->refresh();
    list->setMagneticType(ListViewMagnetic::CENTER);
    EXPECT_EQ(list->itemAt(0), nullptr);
    EXPECT_EQ(list->closestItemInView(Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f)), nullptr);
    list->moveToItem(0, Vector2(), Vector2());
    EXPECT_EQ(list->outOfBoundsAmount(Vector2(1, 1)), Vector2());
}

TEST_F(ListView, ItemsInPositionOrderVisibleOnly) {
    list = new ListViewActor();
    place(list.get(), 100, 100);
    content = box(0, 0, 0, 0);
    list->setContent(content.get());
    engine::spActor c = box(50, 0, 10, 10, content.get());
    engine::spActor a = box(0, 30, 10, 10, content.get());
    engine::spActor b = box(0, 60, 10, 10, content.get());
    engine::spActor hidden = box(-20, 0, 10, 10, content.get());
    hidden->setVisible(false);
    EXPECT_EQ(list->itemAt(0), a.get());
    EXPECT_EQ(list->itemAt(1), b.get());
    EXPECT_EQ(list->itemAt(2), c.get());
    EXPECT_EQ(list->itemAt(3), nullptr);
    EXPECT_EQ(list->itemAt(-1), nullptr);
    EXPECT_EQ(list->indexOf(c.get()), 2);
    EXPECT_EQ(list->indexOf(hidden.get()), -1);
    // Added items do not widen the content until the list is refreshed.
    EXPECT_EQ(content->getSize(), Vector2(0, 0));
    list->refresh();
    EXPECT_EQ(content->getSize(), Vector2(60, 70));
    box(-30, -30, 10, 10, content.get());  // left of and above the origin: no wider
    list->refresh();
    EXPECT_EQ(content->getSize(), Vector2(60, 70));
    // Items at the same position: some order, the same for both lookups.
    box(0, 30, 10, 10, content.get());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(list->indexOf(list->itemAt(i)), i);
}

TEST_F(ListView, TheFirstMoveToAnItemMeasuresOnce) {
    list = new ListViewActor();
    place(list.get(), 100, 100);
    content = box(0, 0, 0, 0);
    list->setContent(content.get());
    for (int i = 0; i < 5; ++i)
        box(0, float(i) * 40, 100, 40, content.get());
    list->moveToItem(2, Vector2(0, 0), Vector2(0, 0));
    EXPECT_EQ(content->getSize(), Vector2(100, 200));
    EXPECT_EQ(y(), -80);
    box(0, 200, 100, 40, content.get());
    list->moveToItem(5, Vector2(0, 0), Vector2(0, 0));
    EXPECT_EQ(content->getSize(), Vector2(100, 200));  // measured once only
}

TEST_F(ListView, SettingAMagneticTypeGlidesTheNearestItemOntoItsAnchor) {
    const struct {
        ListViewMagnetic type;
        float from;
        float to;
    } cases[] = {
        {ListViewMagnetic::CENTER, -65, -50},  // the centre (115) nearest to item 2's (100)
        {ListViewMagnetic::TOP, -65, -80},     // the top (65) nearest to item 2's top (80)
        {ListViewMagnetic::BOTTOM, -65, -74},  // a tenth: 10 onto item 2's 84
        {ListViewMagnetic(9), -65, -80},       // outside the table: (0, 0)
    };
    for (const auto& c : cases) {
        stacked(10);
        list->setInnerContainerPosition(Vector2(0, c.from));
        list->setMagneticType(c.type);
        ASSERT_TRUE(list->isAutoScrolling()) << int(c.type);
        frames(*list, 1, 500);
        const float half = c.from + (c.to - c.from) * 0.9375f;  // outQuart at one half
        EXPECT_NEAR(y(), half, 1e-3) << int(c.type);
        frames(*list, 1, 500);
        EXPECT_NEAR(y(), c.to, 1e-3) << int(c.type);
    }
}

TEST_F(ListView, AFlingOnATopListEndsWithAnItemOnTheTop) {
    stacked(50);
    list->setMagneticType(ListViewMagnetic::TOP);
    press(50, 95);
    for (int i = 1; i <= 4; ++i) {
        clock.step(10);
        move(50, 95 - 13 * float(i));
    }
    clock.step(10);
    release(50, 43);
    ASSERT_TRUE(list->isAutoScrolling());
    settle();
    EXPECT_FALSE(list->isAutoScrolling());
    EXPECT_LT(y(), -200);
    EXPECT_NEAR(std::fmod(y(), 40.0f), 0, 1e-3);
}

TEST_F(ListView, BothEndsAlignsByTheFlingsDirection) {
    // Moving the content up aligns a top edge; moving it down a point a
    // tenth of an item below the view's tenth.
    for (const int sign : {-1, 1}) {
        stacked(50);
        list->setInnerContainerPosition(Vector2(0, -1000));
        list->setMagneticType(ListViewMagnetic::BOTH_END);
        list->startAttenuatedScroll(Vector2(0, 133.0f * float(sign)), Vector2(0, 190.0f * float(sign)));
        settle();
        const float expectedRest = sign < 0 ? 0.0f : 6.0f;  // 10 - 4
        EXPECT_NEAR(std::fmod(-y() + expectedRest + 4000, 40.0f), 0, 1e-3) << sign << " " << y();
    }
}

TEST_F(ListView, AListSmallerThanItsViewComesToRest) {
    stacked(2, 30);  // 60 high in a view of 100
    list->setMagneticType(ListViewMagnetic::TOP);
    settle();
    press(50, 50);
    move(50, 20);
    clock.step(16);
    release(50, 20);
    settle();
    EXPECT_FALSE(list->isAutoScrolling());
    EXPECT_NEAR(y(), 0, 1e-3);
}

TEST_F(ListView, AReleaseOfAnotherFingerStillSnaps) {
    stacked(10);
    list->setMagneticType(ListViewMagnetic::TOP);
    settle();
    press(50, 50, 1);
    move(50, 37, 1);
    EXPECT_FALSE(list->isAutoScrolling());
    release(20, 20, 2);
    EXPECT_TRUE(list->isAutoScrolling());
}

}  // namespace
