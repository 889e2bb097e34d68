/*
 * Keeps one process-wide list of API entries behind a mutex; readers get a sorted copy, so they
 * can run installers without holding the lock.
 */
#include "lua/world/core_api.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace luaUnit {
namespace {

struct CoreApiList {
    std::mutex mutex;
    std::vector<CoreApiEntry> entries;
};

CoreApiList& coreApiList() {
    static CoreApiList list;
    return list;
}

}  // namespace

void addCoreApi(CoreApiStep step, const std::string& name, CoreApiInstaller install) {
    CoreApiList& list = coreApiList();
    std::lock_guard<std::mutex> lock(list.mutex);
    // Names must be unique across all steps; a duplicate throws before the list changes.
    for (const CoreApiEntry& entry : list.entries) {
        if (entry.name == name)
            throw std::logic_error("core api duplicate");
    }
    list.entries.push_back(CoreApiEntry{step, name, std::move(install)});
}

std::vector<CoreApiEntry> coreApiInOrder() {
    CoreApiList& list = coreApiList();
    std::vector<CoreApiEntry> entries;
    {
        std::lock_guard<std::mutex> lock(list.mutex);
        entries = list.entries;
    }
    // Stable: entries of equal step keep registration order, so steps 8, 6a, 6b become 6a, 6b, 8.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const CoreApiEntry& a, const CoreApiEntry& b) { return a.step < b.step; });
    return entries;
}

}  // namespace luaUnit
