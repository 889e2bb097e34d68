#pragma once
// The main script world's life cycle, as the frame drives it: the start of
// a world (its compiled scripts loaded first, or the world built at once
// outside bundle mode), its building, its destruction on a command, its
// release on a restart and at the end, and the configuration switch.
// `oxy.memory` passes from each world to the next.
#include <string>

namespace host {

// Starts a world for the `main` parameter: loads its compiled scripts (the
// world is built once they are in), or builds it at once outside bundle mode.
void startScriptLoading();
// False for the message page's world that has nothing to run (its bundle
// did not come, or its first script is not there): it is not built, the
// stage stays empty (host_outage.h: the page cannot be shown), and the
// terminal goes on. True for every other world.
bool messagePageCanRun();
void createScriptWorld();
void destroyScriptWorld();
// The world destroyed, the statistics overlay released and the host's
// listeners removed.
void releaseScriptWorld();
// The configuration switch to `command`, with the run data of the request.
// A download the screen waits for: its first failed try, or 2 s without an
// answer, ends it, and the message page shows the outage at once.
void switchConfiguration(const std::string& command, const std::string& data);
// Once per frame: ends a switch whose server has not answered in 2 s, and
// a bundle's download whose server has sent nothing in 2 s (the message
// page shows the outage; the bundle is asked for again after the pause).
void switchFrameStep();

}  // namespace host
