#include "data/share/share_struct_item.h"

#include "data/share/share_struct_map.h"
#include "data/share/share_struct_sequence.h"

namespace vek {
namespace {

// The drain running on this thread, if any.
thread_local std::vector<ShareStructItem>* draining = nullptr;

}  // namespace

void releaseContainers(std::vector<ShareStructItem>&& items) {
    if (draining) {
        for (ShareStructItem& item : items)
            draining->push_back(std::move(item));
        return;
    }
    std::vector<ShareStructItem> pending = std::move(items);
    draining = &pending;
    while (!pending.empty()) {
        // Let go of one: a container that goes with it hands its own nested
        // items to `pending` instead of letting go of them itself.
        ShareStructItem last = std::move(pending.back());
        pending.pop_back();
        last = ShareStructItem();
    }
    draining = nullptr;
}

}  // namespace vek
