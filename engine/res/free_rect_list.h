#pragma once
// The free list that the guillotine packers share: free rectangles in
// ascending order of their smaller side, the first that fits taken, and
// what is left of it split into a strip below and a strip to the right.
// Entries are plain rectangles, or records that carry a rectangle with
// something else (the texture it lies in); `rectOf` reaches the rectangle.
#include <algorithm>
#include <deque>

#include "engine/core/rect.h"

namespace engine::free_rects {

inline Rect& rectOf(Rect& rect) { return rect; }
inline const Rect& rectOf(const Rect& rect) { return rect; }

inline int smallerSide(const Rect& rect) { return std::min(rect.w, rect.h); }

// Inserts before the first entry of equal or greater smaller side (among
// equals the newest is tried first); a rectangle with a side of 0 or less,
// or whose smaller side is not greater than skipSize, is dropped.
template <class Entry>
void insert(std::deque<Entry>& list, const Entry& entry, int skipSize) {
    const Rect& rect = rectOf(entry);
    if (rect.w <= 0 || rect.h <= 0 || smallerSide(rect) <= skipSize)
        return;
    auto it = std::lower_bound(list.begin(), list.end(), smallerSide(rect),
                               [](const Entry& e, int side) { return smallerSide(rectOf(e)) < side; });
    list.insert(it, entry);
}

// The first entry at least w x h, or the end.
template <class Entry>
typename std::deque<Entry>::iterator findFit(std::deque<Entry>& list, long long w, long long h) {
    return std::find_if(list.begin(), list.end(), [&](const Entry& e) {
        const Rect& f = rectOf(e);
        return f.w >= w && f.h >= h;
    });
}

// Removes the entry and inserts what is left of it after a needW x needH
// corner was taken: when the room below is smaller than the room to the
// right, the right strip runs the full height; otherwise the bottom strip
// runs the full width.
template <class Entry>
void takeCorner(std::deque<Entry>& list, typename std::deque<Entry>::iterator taken, int needW, int needH,
                int skipSize) {
    const Entry entry = *taken;
    const Rect f = rectOf(entry);
    list.erase(taken);
    const int dw = f.w - needW;
    const int dh = f.h - needH;
    Entry below = entry;
    Entry right = entry;
    rectOf(below) = Rect(f.x, f.y + needH, dh < dw ? needW : f.w, dh);
    rectOf(right) = Rect(f.x + needW, f.y, dw, dh < dw ? f.h : needH);
    insert(list, below, skipSize);
    insert(list, right, skipSize);
}

// The smallest rectangle holding both; an empty `into` becomes `rect`.
inline void unite(Rect& into, const Rect& rect) {
    if (into.w <= 0 || into.h <= 0) {
        into = rect;
        return;
    }
    const int left = std::min(into.x, rect.x);
    const int top = std::min(into.y, rect.y);
    const int right = std::max(into.right(), rect.right());
    const int bottom = std::max(into.bottom(), rect.bottom());
    into = Rect(left, top, right - left, bottom - top);
}

}  // namespace engine::free_rects
