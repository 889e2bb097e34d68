// The page view: its events as pages appear, move and go, the page-turn
// rule of a release (one page per fling, slow releases settle, flings back
// towards the page snap), turn start and end, and a view with nothing in it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ext/page_view_actor.h"
#include "engine/scene/event.h"
#include "tests/engine/ext/view_fixture.h"

namespace {

using engine::PageViewActor;
using engine::Vector2;

class PageView : public ext_test::ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        view = new PageViewActor();
        place(view.get(), 100, 50);
        for (const auto& [type, name] : {std::pair{PageViewActor::EVENT_PAGE_CHANGED, "changed"},
                                         std::pair{PageViewActor::EVENT_TURNING_START, "start"},
                                         std::pair{PageViewActor::EVENT_TURNING_END, "end"}}) {
            std::string text = name;
            view->addEventListener(type, engine::EventCallback::fromFunction([this, text](engine::Event*) {
                                       events.push_back(text + ":" + std::to_string(view->getCurrentPageIndex()));
                                   }));
        }
    }
    // `count` pages of the view's size side by side, refreshed.
    void pages(int count) {
        content = box(0, 0, 0, 0);
        view->setContent(content.get());
        for (int i = 0; i < count; ++i)
            box(float(i) * 100, 0, 100, 50, content.get());
        view->refresh();
    }
    // A drag of `dx` over `steps` moves 10 ms apart, released at once.
    void fling(float dx, int steps = 4, float from = 50) {
        press(from, 25);
        for (int i = 1; i <= steps; ++i) {
            clock.step(10);
            move(from + dx * float(i) / float(steps), 25);
        }
        clock.step(10);
        release(from + dx, 25);
    }
    void settle() { frames(*view, 150, 16); }
    std::string log() {
        std::string out;
        for (const std::string& e : events)
            out += (out.empty() ? "" : " ") + e;
        events.clear();
        return out;
    }

    engine::spPageViewActor view;
    engine::spActor content;
    std::vector<std::string> events;
};

TEST_F(PageView, AnEmptyViewOnTheStageReportsNothing) {
    frames(*view, 3);
    EXPECT_EQ(view->getCurrentPageIndex(), -1);
    press(50, 25);
    release(50, 25);
    EXPECT_EQ(log(), "");
}

TEST_F(PageView, PagesAppearingAndGoingAreAnnouncedOnce) {
    content = box(0, 0, 0, 0);
    view->setContent(content.get());
    for (int i = 0; i < 3; ++i)
        box(float(i) * 100, 0, 100, 50, content.get());
    frames(*view, 2);
    EXPECT_EQ(log(), "changed:0");
    content->removeChildren();
    frames(*view, 2);
    EXPECT_EQ(log(), "changed:-1");
}

TEST_F(PageView, AFastFlingTurnsOnePage) {
    pages(5);
    EXPECT_EQ(log(), "changed:0");  // refresh announces the first page
    view->setCurrentPageIndex(2);
    EXPECT_EQ(log(), "changed:2");  // a jump announces at once, without a turn
    fling(-60);  // 1,200 px/s to the left
    EXPECT_EQ(log(), "start:2");
    settle();
    EXPECT_EQ(view->getCurrentPageIndex(), 3);
    EXPECT_EQ(content->getX(), -300);
    EXPECT_EQ(log(), "changed:3 end:3");

    fling(90, 3);  // fast to the right, however far: one page back
    settle();
    EXPECT_EQ(view->getCurrentPageIndex(), 2);
    EXPECT_EQ(content->getX(), -200);
}

TEST_F(PageView, ASlowReleaseSettlesOnTheNearestPage) {
    pages(3);
    view->setCurrentPageIndex(1);
    log();
    // 30 px over 400 ms: 70 px/s.
    press(50, 25);
    for (int i = 1; i <= 4; ++i) {
        clock.step(100);
        move(50 - 7.5f * float(i), 25);
    }
    release(20, 25);
    EXPECT_EQ(log(), "");  // the same page: no turn
    settle();
    EXPECT_EQ(content->getX(), -100);
    EXPECT_EQ(log(), "");
    // Past the middle: the next page is nearest.
    press(80, 25);
    for (int i = 1; i <= 6; ++i) {
        clock.step(100);
        move(80 - 10 * float(i), 25);
    }
    release(20, 25);
    settle();
    EXPECT_EQ(view->getCurrentPageIndex(), 2);
    EXPECT_EQ(content->getX(), -200);
    EXPECT_EQ(log(), "changed:2 start:2 end:2");
}

TEST_F(PageView, AFlingBackTowardsThePageSnapsToIt) {
    pages(3);
    view->setCurrentPageIndex(1);
    log();
    // Dragged 40 to the left slowly, then flung back to the right.
    press(90, 25);
    clock.step(200);
    move(50, 25);
    fling(20, 4, 50);
    settle();
    EXPECT_EQ(view->getCurrentPageIndex(), 1);
    EXPECT_EQ(content->getX(), -100);
}

TEST_F(PageView, ASinglePageGlidesBackWithoutATurn) {
    pages(1);
    log();
    fling(-60);
    settle();
    EXPECT_EQ(content->getX(), 0);
    EXPECT_EQ(log(), "");
}

TEST_F(PageView, ScrollToPageAnnouncesATurnEvenWithoutThatPage) {
    pages(3);
    log();
    view->scrollToPage(7);
    EXPECT_EQ(log(), "start:0");
    EXPECT_FALSE(view->isAutoScrolling());
    view->scrollToPage(2);
    EXPECT_EQ(log(), "start:0");
    settle();
    EXPECT_EQ(view->getCurrentPageIndex(), 2);
}

TEST_F(PageView, PagesHiddenDuringAGestureLeaveTheNearestPage) {
    pages(3);
    view->setCurrentPageIndex(2);
    press(50, 25);
    clock.step(10);
    move(30, 25);
    for (engine::Actor* page = content->getFirstChild(); page; page = page->getNextSibling())
        if (page->getX() >= 200)
            page->setVisible(false);
    clock.step(10);
    release(10, 25);
    settle();
    EXPECT_EQ(view->getCurrentPageIndex(), 1);
}

}  // namespace
