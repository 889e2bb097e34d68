/*
 * Keeps one process-wide sorted array that maps element names to creators. Adding, removing and
 * finding share one bisection, which gives either the matching entry or the place where it would
 * belong. There is no locking here, so callers must keep changes and lookups apart.
 */
#include "engine/res/resource_type_registry.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/core/log.h"

namespace engine::resource_types {

namespace {

struct ResourceTypeEntry {
    char name[kMaxTypeName + 1] = {};
    ResourceCreator creator = nullptr;
};

// Kept in descending byte-wise order of the names.
std::vector<ResourceTypeEntry>& entries() {
    // Built on first use, so a registration that runs during static initialisation still finds a
    // constructed list.
    static std::vector<ResourceTypeEntry> list;
    return list;
}

std::vector<ResourceTypeEntry>::iterator lowerBound(const char* name) {
    auto& list = entries();
    return std::lower_bound(list.begin(), list.end(), name, [](const ResourceTypeEntry& entry, const char* key) {
        // The test is "greater than" because the order is descending: "starling", "buffer",
        // "atlas". It must agree with the order of insertion, or the bisection misses entries.
        return std::strcmp(entry.name, key) > 0;
    });
}

}  // namespace

bool add(ResourceCreator creator, const char* typeName) {
    if (!creator || !typeName || !*typeName) {
        log::error("resource type: a type needs a name and a creator");
        return false;
    }
    if (std::strlen(typeName) > kMaxTypeName) {
        log::errorFormatted("resource type name too long (more than %d characters): '%s'", int(kMaxTypeName),
                            typeName);
        return false;
    }
    auto it = lowerBound(typeName);
    if (it != entries().end() && std::strcmp(it->name, typeName) == 0)
        return true;
    ResourceTypeEntry entry;
    // Fits with its terminator, as longer names were refused above.
    std::strcpy(entry.name, typeName);
    entry.creator = creator;
    // Inserting at the bisection's position keeps the array sorted without another sort.
    entries().insert(it, entry);
    return true;
}

void remove(const char* typeName) {
    if (!typeName)
        return;
    auto it = lowerBound(typeName);
    if (it != entries().end() && std::strcmp(it->name, typeName) == 0)
        entries().erase(it);
}

ResourceCreator find(const char* typeName) {
    if (!typeName)
        return nullptr;
    auto it = lowerBound(typeName);
    if (it != entries().end() && std::strcmp(it->name, typeName) == 0)
        return it->creator;
    return nullptr;
}

size_t count() { return entries().size(); }

}  // namespace engine::resource_types
