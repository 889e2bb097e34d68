/*
 * Finds items by their place in the content and turns "this item at that point of the view" into a
 * content position to scroll to. The lookups (itemAt, indexOf, closestItemTo) feed
 * itemDestination, which moveToItem uses for a jump and glideToItem for a timed scroll. Magnetic
 * snapping builds on the same parts: startMagneticSnap glides to the item nearest to the anchor,
 * while startAttenuatedScroll corrects a fling's distance before it starts. Measuring is lazy
 * behind _layoutDirty, and changes that affect the bounds mark the out-of-bounds value dirty.
 */
#include "engine/ext/list_view_actor.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace engine {
namespace {

// Position order: ascending x, then ascending y.
bool precedes(const Actor& a, const Actor& b) {
    // A strict order: of two items at the same position neither precedes the other, which
    // std::stable_sort needs and which leaves ties to the child order. (0, 50) comes before (10,
    // 0), since y counts only when x is equal.
    return a.getX() < b.getX() || (a.getX() == b.getX() && a.getY() < b.getY());
}

Vector2 times(const Vector2& a, const Vector2& b) { return Vector2(a.x * b.x, a.y * b.y); }

// The item's anchor point in its parent's space, scale and rotation left out.
Vector2 itemPoint(const Actor& item, const Vector2& anchor) {
    // An item at (100, 20) of size 40 x 40 with its bounds starting at (0, 0) has its centre
    // point, anchor (0.5, 0.5), at (120, 40).
    return item.getPosition() + item.getLocalBounds().pos + times(item.getSize(), anchor);
}

}  // namespace

ListViewActor::ListViewActor() = default;

Vector2 ListViewActor::magneticAnchor(ListViewMagnetic type) {
    switch (type) {
    case ListViewMagnetic::CENTER: return Vector2(0.5f, 0.5f);
    case ListViewMagnetic::LEFT: return Vector2(0, 0.5f);
    case ListViewMagnetic::RIGHT: return Vector2(1, 0.5f);
    case ListViewMagnetic::TOP: return Vector2(0.5f, 0);
    case ListViewMagnetic::BOTTOM: return Vector2(0.5f, 0.1f);
    // BOTH_END lands here as well and gets (0, 0); startAttenuatedScroll replaces that with an
    // edge that depends on the fling.
    default: return Vector2();
    }
}

// Setting the flag first matters, because doLayout returns at once while the layout counts as
// clean.
void ListViewActor::refresh() {
    _layoutDirty = true;
    doLayout();
}

// The type decides which calculation outOfBoundsAmount uses, so a value worked out for the old
// type must not be kept. The snap then starts right away, without waiting for a touch.
void ListViewActor::setMagneticType(ListViewMagnetic type) {
    _magneticType = type;
    markOutOfBoundsDirty();
    startMagneticSnap();
}

void ListViewActor::doLayout() {
    if (!_layoutDirty)
        return;
    measureContent();
    // Cleared even if there was no content to measure, so content that arrives later needs
    // requestLayout or refresh.
    _layoutDirty = false;
}

std::vector<Actor*> ListViewActor::items() const {
    std::vector<Actor*> out;
    if (!_content)
        return out;
    for (Actor* child = _content->getFirstChild(); child; child = child->getNextSibling())
        if (child->getVisible())
            out.push_back(child);
    // Stable, so that items at the same position keep their child order, as
    // indexOf counts them.
    std::stable_sort(out.begin(), out.end(), [](const Actor* a, const Actor* b) { return precedes(*a, *b); });
    return out;
}

int ListViewActor::visibleItemCount() const {
    int count = 0;
    if (_content)
        for (Actor* child = _content->getFirstChild(); child; child = child->getNextSibling())
            count += child->getVisible() ? 1 : 0;
    return count;
}

// Builds and sorts the whole list on each call, so a loop over the indices costs far more than one
// pass over items().
Actor* ListViewActor::itemAt(int index) const {
    if (index < 0)
        return nullptr;
    const std::vector<Actor*> sorted = items();
    return size_t(index) < sorted.size() ? sorted[size_t(index)] : nullptr;
}

int ListViewActor::indexOf(const Actor* item) const {
    // The item's place in position order, counted in one pass: the page
    // view asks this every frame, so no list is built or sorted here.
    if (!item || !_content || item->getParent() != _content.get() || !item->getVisible())
        return -1;
    // With children A (0, 0), B (10, 0) and C (10, 0) in that order, C counts A as preceding it
    // and B as an earlier tie, giving 2. For B, C comes after `passed` is set and is not counted,
    // giving 1. This has to agree with the order in items(), or itemAt(indexOf(x)) would return
    // another item.
    int before = 0;
    bool passed = false;  // items at the same position count in child order
    for (const Actor* child = _content->getFirstChild(); child; child = child->getNextSibling()) {
        if (child == item) {
            passed = true;
            continue;
        }
        if (child->getVisible() &&
            (precedes(*child, *item) || (!passed && child->getPosition() == item->getPosition())))
            ++before;
    }
    return before;
}

// Returns null without content or without a visible child; callers pass that on to indexOf or test
// it themselves.
Actor* ListViewActor::closestItemTo(const Vector2& point, const Vector2& anchor) const {
    if (!_content)
        return nullptr;
    Actor* best = nullptr;
    float bestDistance = FLT_MAX;
    for (Actor* child = _content->getFirstChild(); child; child = child->getNextSibling()) {
        if (!child->getVisible())
            continue;
        const Vector2 p = child->local2global(times(child->getSize(), anchor), _content.get()) - point;
        const float distance = std::sqrt(p.x * p.x + p.y * p.y);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = child;
        }
    }
    return best;
}

Actor* ListViewActor::closestItemInView(const Vector2& fraction, const Vector2& anchor) const {
    if (!_content)
        return nullptr;
    // Subtracting the content's position turns a view point into a content point: in a view 200
    // wide with the content at x = -300, the fraction 0.5 gives 100 + 300 = 400.
    const Vector2 point(getWidth() * fraction.x - _content->getX(), getHeight() * fraction.y - _content->getY());
    return closestItemTo(point, anchor);
}

Actor* ListViewActor::centerItemInView() const { return closestItemInView(Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f)); }

// Compares the items' centres with the middle of the view's left edge. The edge lookups return
// null when the list does not scroll along their axis, so callers have to expect null even from a
// filled list.
Actor* ListViewActor::leftItemInView() const {
    return getDirection() == ScrollViewDirection::HORIZONTAL ? closestItemInView(Vector2(0, 0.5f), Vector2(0.5f, 0.5f))
                                                             : nullptr;
}
Actor* ListViewActor::rightItemInView() const {
    return getDirection() == ScrollViewDirection::HORIZONTAL ? closestItemInView(Vector2(1, 0.5f), Vector2(0.5f, 0.5f))
                                                             : nullptr;
}
Actor* ListViewActor::topItemInView() const {
    return getDirection() == ScrollViewDirection::VERTICAL ? closestItemInView(Vector2(0.5f, 0), Vector2(0.5f, 0.5f))
                                                           : nullptr;
}
Actor* ListViewActor::bottomItemInView() const {
    return getDirection() == ScrollViewDirection::VERTICAL ? closestItemInView(Vector2(0.5f, 0.1f), Vector2(0.5f, 0.5f))
                                                           : nullptr;
}

Vector2 ListViewActor::itemDestination(const Vector2& fraction, const Actor& item, const Vector2& anchor) const {
    // In a view of 200 x 100, centring an item whose centre is at (120, 40) gives (100, 50) -
    // (120, 40) = (-20, 10); with the content there, the item's centre falls on (100, 50).
    return Vector2(getWidth() * fraction.x, getHeight() * fraction.y) - itemPoint(item, anchor);
}

void ListViewActor::moveToItem(int index, const Vector2& fraction, const Vector2& anchor) {
    Actor* item = itemAt(index);
    if (!item)
        return;
    // A pending measurement is done before the jump, so that the content's size is current when
    // the position changes.
    doLayout();
    jumpTo(itemDestination(fraction, *item, anchor));
}

// An index without an item, such as the -1 from indexOf, makes this do nothing; startMagneticSnap
// relies on that.
void ListViewActor::glideToItem(int index, const Vector2& fraction, const Vector2& anchor, float seconds) {
    Actor* item = itemAt(index);
    if (!item)
        return;
    startAutoScrollTo(itemDestination(fraction, *item, anchor), seconds, true);
}

void ListViewActor::measureContent() {
    if (!_content)
        return;
    // The edges start at 0, so the content's size is never negative and items lying wholly at
    // negative coordinates do not enlarge it. Items 100 wide at x = 0 and x = 110 give a width of
    // 210. Hidden children take no space.
    float right = 0, bottom = 0;
    for (Actor* child = _content->getFirstChild(); child; child = child->getNextSibling()) {
        if (!child->getVisible())
            continue;
        const RectF b = child->getLocalBounds();
        right = std::max(right, child->getX() + b.pos.x + b.size.x);
        bottom = std::max(bottom, child->getY() + b.pos.y + b.size.y);
    }
    _content->setSize(Vector2(right, bottom));
    markOutOfBoundsDirty();
}

void ListViewActor::setScrollDuration(float seconds) {
    // A negative or NaN duration is ignored and the previous one stays; 0 is accepted.
    if (seconds >= 0)
        _scrollDuration = seconds;
}

void ListViewActor::setMagneticOutOfBounds(bool on) {
    _magneticOutOfBounds = on;
    markOutOfBoundsDirty();
}

void ListViewActor::setSelectedIndex(int index) {
    // An index without a visible item leaves the selection unchanged, so -1 cannot be used to
    // clear it. The check is made just here: hiding or removing items later does not adjust the
    // stored index.
    if (itemAt(index))
        _selectedIndex = index;
}

void ListViewActor::startMagneticSnap() {
    if (!contentHasChildren() || _magneticType == ListViewMagnetic::NONE)
        return;
    const Vector2 a = magneticAnchor(_magneticType);
    // The same anchor serves for the view and for the item, so for example LEFT brings an item's
    // left edge to the view's left edge. If the content has children but none is visible, the
    // lookup gives null, indexOf gives -1 and no glide starts.
    glideToItem(indexOf(closestItemInView(a, a)), a, a, _scrollDuration);
}

void ListViewActor::onTouchRelease(TouchEvent* event) {
    // The base handles the release first, so isAutoScrolling tells whether a scroll is already
    // under way; starting a snap then would replace that movement.
    ScrollViewActor::onTouchRelease(event);
    if (!isAutoScrolling())
        startMagneticSnap();
}

Vector2 ListViewActor::outOfBoundsAmount(const Vector2& d) {
    // Magnetic lists keep their own (finer) cache test. A content smaller
    // than the view still counts as the view's size: otherwise it could
    // never rest inside its bounds, and bounce-backs would follow one
    // another without end.
    if (!_magneticOutOfBounds || !contentHasChildren() || _magneticType == ListViewMagnetic::NONE ||
        _magneticType == ListViewMagnetic::BOTH_END)
        return ScrollViewActor::outOfBoundsAmount(d);
    return computeOutOfBounds(d, 1e-5f);
}

void ListViewActor::startAttenuatedScroll(const Vector2& delta, const Vector2& velocity) {
    Vector2 d = delta;
    if (contentHasChildren() && _magneticType != ListViewMagnetic::NONE) {
        d = flattenByDirection(delta);
        // The landing item is adjusted only when the fling would end inside the bounds; otherwise
        // the distance goes on to the base without being aimed at an item.
        if (isZeroVector(outOfBoundsAmount(d), 0.001f)) {
            Vector2 a = magneticAnchor(_magneticType);
            if (_magneticType == ListViewMagnetic::BOTH_END) {
                // A fling to the right uncovers what lies to the left, so there the left edges are
                // aligned, and for the opposite fling the right edges.
                if (getDirection() == ScrollViewDirection::HORIZONTAL)
                    a = magneticAnchor(d.x > 0 ? ListViewMagnetic::LEFT : ListViewMagnetic::RIGHT);
                else if (getDirection() == ScrollViewDirection::VERTICAL)
                    a = magneticAnchor(d.y > 0 ? ListViewMagnetic::BOTTOM : ListViewMagnetic::TOP);
            }
            // The anchor in content space before the fling. For CENTER, a view 200 wide and the
            // content at x = -300, m.x is 400; a fling of -130 would put the anchor at 530. If the
            // nearest item centre is at 540, the distance becomes 400 - 540 = -140, the content
            // ends at -440 and that centre at 100, the middle of the view.
            const Vector2 m(getWidth() * a.x - _content->getX(), getHeight() * a.y - _content->getY());
            // The item nearest to where the anchor will lie after the fling
            // ends on the anchor; without a visible item the fling stays.
            if (const Actor* item = closestItemTo(m - d, a))
                d = m - itemPoint(*item, a);
        }
    }
    // The velocity is passed on unchanged even when the distance was corrected.
    ScrollViewActor::startAttenuatedScroll(d, velocity);
}

}  // namespace engine
