#pragma once
// A shared map from byte-string keys to items, ordered by the standard
// string comparison (bytes as unsigned values, a prefix before the longer
// key). Every operation takes the store lock for its length; items are
// handed out as copies (a nested container as a new reference to it).
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "data/share/share_store_lock.h"
#include "data/share/share_struct_item.h"

namespace vek {

class ShareStructMap {
public:
    ShareStructMap() = default;
    ShareStructMap(const ShareStructMap&) = delete;
    ShareStructMap& operator=(const ShareStructMap&) = delete;
    ~ShareStructMap();

    // The item under the key, or nothing.
    std::optional<ShareStructItem> find(std::string_view key) const;
    // Inserts, or replaces the item there (a replaced container is released).
    void set(std::string key, ShareStructItem item);
    // Nothing happens for a missing key.
    void erase(std::string_view key);
    void clear();
    size_t size() const;

    // The entry with the smallest key after `previous` (the first entry for
    // none): a walk that keeps its last key goes on correctly whatever was
    // inserted or erased between two steps. False at the end.
    bool entryAfter(const std::optional<std::string>& previous, std::string& key, ShareStructItem& item) const;

    // Calls visit(key, item) for every entry in key order with the store lock
    // held throughout (a snapshot); visit must not change this map.
    template <class Visit>
    void forEach(Visit&& visit) const {
        ShareStoreGuard guard(shareStoreLock());
        for (const auto& [key, item] : _entries)
            visit(key, item);
    }

private:
    std::map<std::string, ShareStructItem, std::less<>> _entries;
};

}  // namespace vek
