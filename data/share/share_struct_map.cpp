/*
 * Keeps the entries in one ordered tree, and each operation here takes the store lock before it
 * touches them. An item that leaves through set, erase or clear moves to a local declared outside
 * the lock's block, so its destruction, which may run down a whole tree, starts after the unlock.
 */
#include "data/share/share_struct_map.h"

#include <utility>

namespace vek {

// Takes no lock itself. Scalars stay for the tree to destroy; containers are moved out, so a deep
// nest unwinds in the drain's loop and not by recursion.
ShareStructMap::~ShareStructMap() {
    std::vector<ShareStructItem> nested;
    for (auto& entry : _entries)
        if (entry.second.isContainer())
            nested.push_back(std::move(entry.second));
    if (!nested.empty())
        releaseContainers(std::move(nested));
}

std::optional<ShareStructItem> ShareStructMap::find(std::string_view key) const {
    ShareStoreGuard guard(shareStoreLock());
    const auto found = _entries.find(key);
    if (found == _entries.end())
        return std::nullopt;
    return found->second;
}

void ShareStructMap::set(std::string key, ShareStructItem item) {
    // The replaced item leaves the lock's scope first: releasing a container
    // may release a whole tree, which needs no lock of its own.
    ShareStructItem replaced;
    {
        ShareStoreGuard guard(shareStoreLock());
        // A new key gets a Nil item here first, so the exchange below then hands back Nil and
        // nothing is released.
        ShareStructItem& slot = _entries[std::move(key)];
        replaced = std::exchange(slot, std::move(item));
    }
}

void ShareStructMap::erase(std::string_view key) {
    ShareStructItem erased;
    {
        ShareStoreGuard guard(shareStoreLock());
        const auto found = _entries.find(key);
        if (found == _entries.end())
            return;
        erased = std::move(found->second);
        _entries.erase(found);
    }
}

void ShareStructMap::clear() {
    std::map<std::string, ShareStructItem, std::less<>> cleared;
    {
        ShareStoreGuard guard(shareStoreLock());
        cleared.swap(_entries);
    }
}

size_t ShareStructMap::size() const {
    ShareStoreGuard guard(shareStoreLock());
    return _entries.size();
}

bool ShareStructMap::entryAfter(const std::optional<std::string>& previous, std::string& key,
                                ShareStructItem& item) const {
    ShareStoreGuard guard(shareStoreLock());
    // The previous key need not exist any more: with a and c left after b was erased, a step from
    // b still finds c.
    const auto next = previous ? _entries.upper_bound(*previous) : _entries.begin();
    if (next == _entries.end())
        return false;
    key = next->first;
    item = next->second;
    return true;
}

}  // namespace vek
