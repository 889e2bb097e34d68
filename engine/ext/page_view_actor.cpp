/*
 * Turns a scrolling list into a pager. The base class moves the content; each such move passes
 * through moveContent here, which stores the page at the centre and reports a change to listeners.
 * A press stores the page it began on, and the release either snaps to the nearest page or glides
 * to a neighbour. Turn events come from comparing the pressed page with the current one, so a
 * gesture that ends on its own page announces no turn.
 */
#include "engine/ext/page_view_actor.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/event.h"
#include "engine/scene/touch_event.h"

namespace engine {
namespace {

const Vector2 kCentre(0.5f, 0.5f);
constexpr float kTurnSpeed = 500.0f;  // px/s: slower releases settle on the nearest page

}  // namespace

PageViewActor::PageViewActor() {
    // Stored directly: the indicator anchor is set just below.
    ScrollViewActor::setDirection(ScrollViewDirection::HORIZONTAL);
    setMagneticType(ListViewMagnetic::CENTER);
}

void PageViewActor::setDirection(ScrollViewDirection direction) {
    ScrollViewActor::setDirection(direction);
    if (direction == ScrollViewDirection::HORIZONTAL)
        _indicatorAnchor = Vector2(0.5f, 0.1f);
    else if (direction == ScrollViewDirection::VERTICAL)
        _indicatorAnchor = Vector2(0.1f, 0.5f);
}

int PageViewActor::getCurrentPageIndex() const { return indexOf(centerItemInView()); }

void PageViewActor::setCurrentPageIndex(int page) { moveToItem(page, kCentre, kCentre); }

void PageViewActor::scrollToPage(int page) {
    glideToItem(page, kCentre, kCentre, getScrollDuration());
    // Asks the geometry, not _currentPage, which a release has already set to the destination.
    if (page != getCurrentPageIndex())
        dispatchPageEvent(EVENT_TURNING_START);
}

void PageViewActor::checkPageChanged() {
    const int centre = getCurrentPageIndex();
    if (centre == _reportedPage)
        return;
    // Stored before the dispatch, so a listener that moves the view and gets back here does not
    // have the same page reported twice.
    _reportedPage = centre;
    dispatchPageEvent(EVENT_PAGE_CHANGED);
}

void PageViewActor::dispatchPageEvent(int type) {
    Event event(type, false);
    event.phase = Event::kPhaseTarget;
    dispatchEvent(&event);
}

void PageViewActor::moveContent(const Vector2& displacement, bool mayBounce) {
    ScrollViewActor::moveContent(displacement, mayBounce);
    _currentPage = getCurrentPageIndex();
    checkPageChanged();
}

void PageViewActor::doUpdate(const UpdateState& state) {
    // A listener may drop the scene's last reference to the view.
    const intrusive_ptr<PageViewActor> keep(this);
    ScrollViewActor::doUpdate(state);
    // Catches changes that bypass moveContent, such as setInnerContainerPosition.
    checkPageChanged();
}

void PageViewActor::refresh() {
    ListViewActor::refresh();
    _currentPage = getCurrentPageIndex();
    checkPageChanged();
}

void PageViewActor::onTouchPress(TouchEvent* event) {
    ScrollViewActor::onTouchPress(event);
    if (_turning)
        return;
    _turning = true;
    _currentPage = _pressPage = getCurrentPageIndex();
}

void PageViewActor::onTouchRelease(TouchEvent* event) {
    _turning = false;
    // Must come first: it records the last move, which the velocity below includes.
    ScrollViewActor::onTouchRelease(event);
    if (!contentHasChildren())
        return;
    const Vector2 v = flattenByDirection(touchMoveVelocity());
    // Only speed along the direction counts: in a horizontal view (400, 400) px/s is 400, not 566,
    // and snaps.
    if (std::sqrt(v.x * v.x + v.y * v.y) < kTurnSpeed) {
        startMagneticSnap();
        return;
    }
    // Without a page where the gesture began (pages hidden meanwhile) the
    // view settles on the nearest page.
    const Actor* page = itemAt(_currentPage);
    if (!page) {
        startMagneticSnap();
        return;
    }
    const Vector2 d = flattenByDirection(itemDestination(kCentre, *page, kCentre) - getInnerContainerPosition());
    if (d.x * v.x > 0 || d.y * v.y > 0) {
        // The fling points back to the current page's centred position.
        startMagneticSnap();
        return;
    }
    if (getMagneticType() == ListViewMagnetic::NONE)
        return;
    const int count = visibleItemCount();
    const int next = v.x < 0 || v.y < 0 ? _currentPage + 1 : _currentPage - 1;
    // On the last of three pages a forward fling gives 3, clamped to 2. Zero pages need their own
    // case because clamp requires a lower bound no greater than the upper.
    _currentPage = count == 0 ? 0 : std::clamp(next, 0, count - 1);
    scrollToPage(_currentPage);
}

void PageViewActor::startMagneticSnap() {
    ListViewActor::startMagneticSnap();
    if (_pressPage != _currentPage)
        dispatchPageEvent(EVENT_TURNING_START);
}

void PageViewActor::onAutoScrollEnded() {
    if (_pressPage == _currentPage)
        return;
    dispatchPageEvent(EVENT_TURNING_END);
    _turning = false;
}

}  // namespace engine
