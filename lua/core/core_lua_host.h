#pragma once
// What the core Lua API needs from the host itself: the frame rate that the
// host's frame loop measures. The host fills it once at start-up, before the
// first world is made; an empty hook gives 0. Everything else the API reads
// (window, full-screen switch, pointer record, time, data location, device
// name) it takes from the engine, the parameter store and the bundle itself.
//
// The set is replaced as a whole and read as a shared snapshot, so that a
// world on another thread never sees a half-written set and a read costs no
// copy of the hooks.
#include <functional>
#include <memory>

namespace lua::core {

struct CoreLuaHost {
    // The frame rate last measured by the frame loop. Empty: 0.
    std::function<int()> fps;
};

// Replaces the whole set; empty members keep the behaviour documented with
// each function of the API.
void setCoreLuaHost(CoreLuaHost host);
// Never null.
std::shared_ptr<const CoreLuaHost> coreLuaHost();

}  // namespace lua::core
