#include "data/share/share_struct_registry.h"

#include "data/share/share_store_lock.h"

namespace vek {

ShareStructRegistry& ShareStructRegistry::instance() {
    // Never destroyed, like the store lock: a script thread left to end by
    // itself may still reach its maps while the process exits.
    static ShareStructRegistry* const registry = new ShareStructRegistry();
    return *registry;
}

std::shared_ptr<ShareStructMap> ShareStructRegistry::get(const std::string& name) {
    ShareStoreGuard guard(shareStoreLock());
    std::shared_ptr<ShareStructMap>& entry = _entries[name];
    if (!entry)
        entry = std::make_shared<ShareStructMap>();
    return entry;
}

}  // namespace vek
