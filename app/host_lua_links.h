#pragma once
// Connects the core Lua API to the frame loop: the frame rate it measures.
namespace host {

void installCoreLuaHost();

}  // namespace host
