#pragma once
// A list view whose items are pages: it scrolls horizontally, centres a
// page after every gesture, turns at most one page per fling, and tells
// listeners on itself when the page at the centre changes and when a page
// turn starts and ends. The events are plain events at the target (they
// do not bubble) and carry no page: listeners ask getCurrentPageIndex.
// Main thread only.
#include <cstdint>

#include "engine/ext/list_view_actor.h"

namespace engine {

class PageViewActor : public ListViewActor {
public:
    static constexpr int EVENT_TURNING_START = 0x4156504F;
    static constexpr int EVENT_TURNING_END = 0x41565050;
    static constexpr int EVENT_PAGE_CHANGED = 0x41565051;

    PageViewActor();

    // Centres the page at once (a bounce-back follows when that lies outside
    // the bounds); nothing for an index without a page.
    void setCurrentPageIndex(int page);
    // The position-order index of the page nearest to the view's centre, or
    // -1 when there is none.
    int getCurrentPageIndex() const;
    // Glides the page to the centre; announces a turn when it is not the
    // page at the centre now.
    void scrollToPage(int page);
    void checkPageChanged();

    void setIndicatorAnchor(const Vector2& anchor) { _indicatorAnchor = anchor; }
    const Vector2& getIndicatorAnchor() const { return _indicatorAnchor; }
    void setAutoScrollStopEpsilon(float epsilon) { _stopEpsilon = epsilon; }

    void setDirection(ScrollViewDirection direction) override;
    float autoScrollStopEpsilon() const override { return _stopEpsilon; }
    void moveContent(const Vector2& displacement, bool mayBounce) override;
    void onTouchPress(TouchEvent* event) override;
    void onTouchRelease(TouchEvent* event) override;
    void refresh() override;
    void startMagneticSnap() override;

protected:
    void doUpdate(const UpdateState& state) override;
    void onAutoScrollEnded() override;

private:
    void dispatchPageEvent(int type);

    Vector2 _indicatorAnchor{0.5f, 0.1f};
    int _currentPage = -1;
    int _reportedPage = -1;
    float _stopEpsilon = 0.001f;
    int _pressPage = -1;
    bool _turning = false;
};

using spPageViewActor = intrusive_ptr<PageViewActor>;

}  // namespace engine
