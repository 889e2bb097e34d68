#pragma once
// The services of the process in the host's one ordered list (see
// host_services.cpp): each starts, runs each frame and is released through
// its library's front door (a struct with Setup::fromParams, start,
// frameUpdate and release). Beside the list, the window-level helpers:
// cursors, the software cursor and the statistics overlay.
namespace base {
class VekParams;
}

namespace host {

// World services are the ones scripts start (the board thread, the kiosk
// transfer, script threads): they are released at every restart of the main
// world and started again for the next one. Process services live until the
// end of the process.
enum class Lifetime { Process, World };

// Starts, in list order, every service that is not running: all of them at
// the first frame after the parameter store has loaded, the world services
// again after a restart. An exception from a start leaves the services
// started before it running (they are released as usual).
void startHostServices(base::VekParams& params);
// The per-frame step of every running service, in list order.
void frameUpdateHostServices();
// Releases, last first, the running services of that lifetime.
void releaseHostServices(Lifetime lifetime);

// Mouse cursors: 0 to 11 SDL's system cursors, 101 the built-in 16 x 16
// arrow; each made once and cached (host_cursors.h). Other ids are cached
// without a cursor and leave the visible one as it is.
void setSystemCursor(int id);
void freeSystemCursors();
// The software mouse pointer on the stage (cursor "soft"): made by the first
// world that asks, added again to the stage of each later one, and dropped
// once, at the application's release.
void createSoftCursor();
void releaseSoftCursor();

// The statistics overlay (parameter `debugInfo`).
void showDebugOverlay();
void hideDebugOverlay();
void releaseDebugOverlay();

// The accounting memory's screen-flip setting: 1 shows the stage turned
// upside down.
int accountingScreenOrientation();

}  // namespace host
