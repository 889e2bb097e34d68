#pragma once
// Connects the core Lua API to the frame loop: the frame rate it measures.
namespace vek::host {

void installCoreLuaHost();

}  // namespace vek::host
