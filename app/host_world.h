#pragma once
// The main script world's life cycle: the first-frame initialisation, the
// start of a world (compiled scripts first, or at once in build mode), its
// building, its destruction on a command, its release on a restart, and the
// configuration switch. `oxy.memory` passes from each world to the next.
#include <string>

namespace host {

// First-frame initialisation, after the services' start: data folder and
// write test, time factor, the host's listeners, cursor and debug overlay,
// then startScriptLoading.
void startServices();
// Starts a world for the `main` parameter: loads its compiled scripts (the
// world is built once they are in), or builds it at once in build mode.
void startScriptLoading();
void createScriptWorld();
void destroyScriptWorld();
void releaseScriptWorld();
// The configuration switch to `command`, with the run data of the request.
void switchConfiguration(const std::string& command, const std::string& data);

}  // namespace host
