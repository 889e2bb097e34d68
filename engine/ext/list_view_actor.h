#pragma once
// A scroll view whose content's visible children are its items. Scripts
// place the items themselves; the list finds them by position (x, then y),
// measures the content from them (refresh), brings an item to a point of
// the view at once or in a glide, and can snap magnetically: after a
// release, and at the end of a fling, the item nearest to an anchor of the
// view comes exactly onto that anchor. Lookups rebuild their order each
// time; nothing is cached between them. Main thread only.
#include <vector>

#include "engine/ext/scroll_view_actor.h"

namespace engine {

enum class ListViewMagnetic : int { NONE = 0, CENTER = 1, BOTH_END = 2, LEFT = 3, RIGHT = 4, TOP = 5, BOTTOM = 6 };

class ListViewActor : public ScrollViewActor {
public:
    ListViewActor();

    // The items changed: measures the content again.
    virtual void refresh();
    void setMagneticType(ListViewMagnetic type);
    ListViewMagnetic getMagneticType() const { return _magneticType; }
    virtual void doLayout();
    virtual void startMagneticSnap();

    // The item at a position-order index, or null.
    Actor* itemAt(int index) const;
    // The position-order index of a visible item of the content, or -1.
    int indexOf(const Actor* item) const;
    // The visible item whose anchor point lies nearest to a point of the
    // content's space (the first in child order of equally near ones).
    Actor* closestItemTo(const Vector2& point, const Vector2& itemAnchor) const;
    // The same for a point given as a fraction of the view's size.
    Actor* closestItemInView(const Vector2& viewFraction, const Vector2& itemAnchor) const;
    Actor* centerItemInView() const;
    Actor* leftItemInView() const;
    Actor* rightItemInView() const;
    Actor* topItemInView() const;
    Actor* bottomItemInView() const;
    // The content position that puts the item's anchor point on the view point.
    Vector2 itemDestination(const Vector2& viewFraction, const Actor& item, const Vector2& itemAnchor) const;
    void moveToItem(int index, const Vector2& viewFraction, const Vector2& itemAnchor);
    void glideToItem(int index, const Vector2& viewFraction, const Vector2& itemAnchor, float seconds);
    void glideToItem(int index, const Vector2& viewFraction, const Vector2& itemAnchor) {
        glideToItem(index, viewFraction, itemAnchor, _scrollDuration);
    }
    // The content's size becomes the right and bottom edges of its items.
    void measureContent();
    void requestLayout() { _layoutDirty = true; }

    void setScrollDuration(float seconds);
    float getScrollDuration() const { return _scrollDuration; }
    void setMagneticOutOfBounds(bool on);
    bool getMagneticOutOfBounds() const { return _magneticOutOfBounds; }
    void setSelectedIndex(int index);
    int getSelectedIndex() const { return _selectedIndex; }
    void setItemAlignment(int alignment) { _itemAlignment = alignment; }

    // The view and item point of a magnetic type; (0, 0) for NONE and for
    // values outside the table.
    static Vector2 magneticAnchor(ListViewMagnetic type);

    Vector2 outOfBoundsAmount(const Vector2& displacement) override;
    void startAttenuatedScroll(const Vector2& displacement, const Vector2& velocity) override;
    void onTouchRelease(TouchEvent* event) override;

protected:
    // The visible children of the content in position order.
    std::vector<Actor*> items() const;
    int visibleItemCount() const;
    bool contentHasChildren() const { return _content && _content->getNumChildren() > 0; }

private:
    int _itemAlignment = 5;
    ListViewMagnetic _magneticType = ListViewMagnetic::NONE;
    bool _magneticOutOfBounds = true;
    float _scrollDuration = 1.0f;
    int _selectedIndex = -1;
    bool _layoutDirty = true;
};

using spListViewActor = intrusive_ptr<ListViewActor>;

}  // namespace engine
