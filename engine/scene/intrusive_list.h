#pragma once
// A doubly linked list whose links live in the items themselves: appending and
// unlinking never allocate. The list holds one counted reference to each of
// its items; an item is in at most one list at a time and knows which.
//
// T must derive from IntrusiveListItem<T> and be an engine::Object.
#include <cassert>

namespace engine {

template <class T>
class IntrusiveList;

template <class T>
class IntrusiveListItem {
public:
    IntrusiveListItem() = default;
    // Links are never copied: a copy starts outside any list.
    IntrusiveListItem(const IntrusiveListItem&) {}
    IntrusiveListItem& operator=(const IntrusiveListItem&) { return *this; }

    T* nextInList() const { return _next; }
    T* prevInList() const { return _prev; }
    const IntrusiveList<T>* ownerList() const { return _list; }
    bool isListed() const { return _list != nullptr; }

private:
    friend class IntrusiveList<T>;
    T* _prev = nullptr;
    T* _next = nullptr;
    IntrusiveList<T>* _list = nullptr;
};

template <class T>
class IntrusiveList {
public:
    IntrusiveList() = default;
    IntrusiveList(const IntrusiveList&) = delete;
    IntrusiveList& operator=(const IntrusiveList&) = delete;
    ~IntrusiveList() { clear(); }

    T* first() const { return _first; }
    T* last() const { return _last; }
    int size() const { return _count; }
    bool empty() const { return _count == 0; }
    bool contains(const T* item) const { return item && link(item)._list == this; }

    // The caller makes sure the item is in no list.
    void append(T* item) {
        auto& l = link(item);
        assert(!l._list);
        item->addRef();
        l._list = this;
        l._prev = _last;
        l._next = nullptr;
        if (_last)
            link(_last)._next = item;
        else
            _first = item;
        _last = item;
        ++_count;
    }

    // Unlinks an item of this list and drops the list's reference to it, which
    // may destroy it: callers that still need the item hold their own reference.
    void remove(T* item) {
        auto& l = link(item);
        assert(l._list == this);
        if (l._prev)
            link(l._prev)._next = l._next;
        else
            _first = l._next;
        if (l._next)
            link(l._next)._prev = l._prev;
        else
            _last = l._prev;
        l._prev = l._next = nullptr;
        l._list = nullptr;
        --_count;
        item->releaseRef();
    }

    // Iterative, so that a long list cannot exhaust the stack.
    void clear() {
        while (_first)
            remove(_first);
    }

private:
    static IntrusiveListItem<T>& link(T* item) { return *static_cast<IntrusiveListItem<T>*>(item); }
    static const IntrusiveListItem<T>& link(const T* item) {
        return *static_cast<const IntrusiveListItem<T>*>(item);
    }

    T* _first = nullptr;
    T* _last = nullptr;
    int _count = 0;
};

}  // namespace engine
