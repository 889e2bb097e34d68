/*
 * Keeps one process-wide hook set behind a mutex: setting swaps in a new object, so snapshots
 * already handed out stay valid and unchanged.
 */
#include "lua/core/core_lua_host.h"

#include <mutex>
#include <utility>

namespace lua::core {
namespace {

struct HostSlot {
    std::mutex mutex;
    // Starts as an empty set, so reading before any set still gives a pointer.
    std::shared_ptr<const CoreLuaHost> host = std::make_shared<const CoreLuaHost>();
};

HostSlot& hostSlot() {
    static HostSlot slot;
    return slot;
}

}  // namespace

void setCoreLuaHost(CoreLuaHost host) {
    HostSlot& slot = hostSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    slot.host = std::make_shared<const CoreLuaHost>(std::move(host));
}

std::shared_ptr<const CoreLuaHost> coreLuaHost() {
    HostSlot& slot = hostSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    return slot.host;
}

}  // namespace lua::core
