#pragma once
// The numbered containers: a vector (contiguous storage) and a double-ended
// queue of items, elements numbered from 1 (the front). Every operation
// takes the store lock for its length; a number outside 1 to the size finds
// nothing and changes nothing. Items are handed out as copies (a nested
// container as a new reference to it).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "data/share/share_store_lock.h"
#include "data/share/share_struct_item.h"

namespace vek {

template <class Storage>
class ShareStructSequence {
public:
    ShareStructSequence() = default;
    ShareStructSequence(const ShareStructSequence&) = delete;
    ShareStructSequence& operator=(const ShareStructSequence&) = delete;
    ~ShareStructSequence() { releaseNestedItems(_items); }

    std::optional<ShareStructItem> get(int64_t number) const {
        ShareStoreGuard guard(shareStoreLock());
        if (!holds(number))
            return std::nullopt;
        return _items[static_cast<size_t>(number - 1)];
    }
    // False, and nothing stored, outside 1 to the size.
    bool set(int64_t number, ShareStructItem item) {
        ShareStructItem replaced;
        ShareStoreGuard guard(shareStoreLock());
        if (!holds(number))
            return false;
        replaced = std::exchange(_items[static_cast<size_t>(number - 1)], std::move(item));
        return true;
    }
    void pushBack(ShareStructItem item) {
        ShareStoreGuard guard(shareStoreLock());
        _items.push_back(std::move(item));
    }
    // The last element, removed; nothing when empty.
    std::optional<ShareStructItem> popBack() {
        ShareStoreGuard guard(shareStoreLock());
        if (_items.empty())
            return std::nullopt;
        ShareStructItem item = std::move(_items.back());
        _items.pop_back();
        return item;
    }
    void clear() {
        Storage cleared;
        ShareStoreGuard guard(shareStoreLock());
        cleared.swap(_items);
    }
    size_t size() const {
        ShareStoreGuard guard(shareStoreLock());
        return _items.size();
    }

    // Calls visit(item) for every element from the first with the store lock
    // held throughout (a snapshot); visit must not change this container.
    template <class Visit>
    void forEach(Visit&& visit) const {
        ShareStoreGuard guard(shareStoreLock());
        for (const ShareStructItem& item : _items)
            visit(item);
    }

protected:
    bool holds(int64_t number) const { return number >= 1 && static_cast<uint64_t>(number) <= _items.size(); }

    Storage _items;
};

class ShareStructVector : public ShareStructSequence<std::vector<ShareStructItem>> {};

class ShareStructQueue : public ShareStructSequence<std::deque<ShareStructItem>> {
public:
    void pushFront(ShareStructItem item) {
        ShareStoreGuard guard(shareStoreLock());
        _items.push_front(std::move(item));
    }
    // The front element, removed; nothing when empty.
    std::optional<ShareStructItem> popFront() {
        ShareStoreGuard guard(shareStoreLock());
        if (_items.empty())
            return std::nullopt;
        ShareStructItem item = std::move(_items.front());
        _items.pop_front();
        return item;
    }
};

}  // namespace vek
