#pragma once
// Connects the core Lua API to the engine core and the frame loop: the
// window, the full-screen switch, the raw pointer record, the engine time,
// the frame rate and the data location.
namespace vek::host {

void installCoreLuaHost();

}  // namespace vek::host
