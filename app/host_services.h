#pragma once
// The services of the process in the host's one ordered list (see
// host_services.cpp): each starts, runs each frame, is told to stop and is
// released through its library's front door (a struct with
// Setup::fromParams, start, frameUpdate, release, and stop where it has a
// worker). Beside the list, the window-level helpers: cursors, the
// software cursor and the statistics overlay.
namespace base {
class VekParams;
}

namespace host {

// When a service starts and when it is released; the list orders the
// services within each moment.
enum class Lifetime {
    // Started when the parameter store is made, before it reads the
    // configuration, whose download it carries (the HTTP worker); released
    // at the end, after every process service.
    ProcessBase,
    // Started at the first frame after the parameter store has loaded;
    // released at the end of the process.
    Process,
    // What scripts start (the board thread, the kiosk transfer, script
    // threads): started for each main world before its scripts run and
    // released before the world goes, since they may hold its functions: at
    // every restart of the main world and at the end.
    World,
    // What the main world's own objects stand on (the sound system, whose
    // channels its sounds hold): started for each main world, released once
    // the world has gone.
    WorldBase,
};

// What a release ends: the main world (its services and their base), or
// the whole process.
enum class Ending { World, Process };

// Starts, in list order, the process base (with the parameter store).
void startProcessBase(base::VekParams& params);
// Starts, in list order, every other service that is not running: all of
// them at the first frame after the parameter store has loaded, the world
// services and their base again after a restart. An exception from a start
// leaves the services started before it running (they are released as
// usual).
void startHostServices(base::VekParams& params);
// The per-frame step of every running service, in list order.
void frameUpdateHostServices();
// The step before the releases of an ending: every running service that
// ends and has a worker is told to stop, last first; none is waited for.
void stopHostServices(Ending ending);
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
