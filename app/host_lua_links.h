#pragma once
// Connects the Lua API to the host: the core API to the frame rate the
// frame loop measures, and the time functions to the back-office client's
// estimate of the server clock.
namespace host {

void installCoreLuaHost();

}  // namespace host
