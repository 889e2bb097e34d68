#include "app/host_lua_links.h"

#include "app/host_state.h"
#include "bundle/res_collector.h"
#include "engine/core/engine_time.h"
#include "engine/platform/core.h"
#include "engine/platform/raw_pointer_state.h"
#include "lua/core/core_lua_host.h"

namespace vek::host {
namespace {

luaUnit::RawPointerSnapshot rawPointerSnapshot() {
    const engine::core::RawPointerState& raw = engine::core::getRawPointerState();
    luaUnit::RawPointerSnapshot snapshot;
    snapshot.mouseApi = engine::core::isMouseApi();
    snapshot.touchApi = engine::core::isTouchApi();
    snapshot.mouseX = raw.mouseX;
    snapshot.mouseY = raw.mouseY;
    snapshot.mouseButtons = raw.mouseButtons;
    for (const auto& [key, touch] : raw.touches)
        snapshot.touches.push_back({key.first, key.second, touch.x, touch.y, touch.pressure, touch.down});
    return snapshot;
}

}  // namespace

void installCoreLuaHost() {
    luaUnit::CoreLuaHost host;
    host.window = [] { return engine::core::getWindow(); };
    host.toggleFullscreen = [](int mode) { engine::core::toggleFullscreen(mode); };
    host.rawPointer = &rawPointerSnapshot;
    host.timeMS = [] { return engine::getTimeMS64(); };
    host.fps = [] { return state().framesPerSecond; };
    host.dataUrl = [] { return ResCollector::instance().getBaseLocation(false); };
    host.deviceName = [] { return engine::core::getDeviceName(); };
    luaUnit::setCoreLuaHost(std::move(host));
}

}  // namespace vek::host
