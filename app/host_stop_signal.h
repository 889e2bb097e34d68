#pragma once
// The stops that come from outside the frame loop: the operator's SIGTERM
// and SIGHUP, the operator's SIGINT and a script's os.exit, each ended in
// order; and SIGPIPE, which ends nothing.
//
// SIGTERM, SIGHUP and os.exit raise the stop request of base/script_stop.h, which
// ends the running script with a Lua error; the host then leaves its frame
// loop and the release runs as on any orderly end (exit code 0, or the
// script's code). SIGINT is a quit, which the frame loop takes at its next
// frame as the window's close (ignored with `app_close` off); a quit the
// frame loop has not taken within kQuitWaitMs (the main script never
// returns) is ended as SIGTERM's stop is.
//
// A watch thread holds the bound: when the host has not taken a stop within
// kStopGraceSeconds of its request (the main thread is inside one native
// call that does not return: a pattern match whose backtracking never ends,
// a long layout; or inside a save of the accounting image that waits for a
// slow disk, which the line names with the time it has taken), it closes
// the accounting memory (waits a moment for a hand-over under way and keeps
// the memory's lock, so that none begins), writes a line on standard error
// and in the log, and ends the process at once, without the release, with
// -1. A save cut short so leaves its file as it was before or after it: it
// is replaced through a renamed temporary file.
#include <sys/types.h>

#include <string>

namespace engine::process {
class NewBuild;
}

namespace host {

constexpr unsigned kStopGraceSeconds = 5;
constexpr unsigned kQuitWaitMs = 1000;

// Installs the SIGTERM, SIGHUP and SIGINT handlers, ignores SIGPIPE (a
// write to a reader that is gone fails with EPIPE instead), takes SIGCHLD
// back to its default and lets every other signal through, whatever the
// starter set, and starts the watch thread. Called first in the process, before anything is written,
// and before SDL starts, so that SDL leaves SIGTERM and SIGINT alone instead
// of turning them into window quits, which the frame loop alone could take.
void installStopSignal();

// Ends the watch thread (at the end of the process, after the release).
void endStopWatch();

// True once a stop has been requested. The first call that sees it logs the
// stop and ends the grace period; scripts run normally from then on.
bool takeStop();

// Main thread, once a frame: true once for each SIGINT not yet taken.
bool takeInterrupt();

// Tells a start of the installation that this process is ending, so that
// it waits for the lock instead of being refused (VekCookie::sayEnding):
// when a stop is requested, and at the release.
void sayEnding();

// Whether a quit ends the terminal (`app_close`); true until the host has
// read it. An interrupt the frame loop cannot take then ends nothing either.
void setQuitEnds(bool ends);

// From now on SIGTERM, SIGHUP and SIGINT stop this process no more: each is
// sent on to `build` as it comes (an update's new build that this process
// follows to its end), and the watch logs it with `whom` ("build 139 (pid
// 4242)"). The last stop that came since the new build was started, which
// this process took as its own, is sent on at once: the operator stopped
// the terminal. One from before that start (a SIGINT that `app_close` off
// ignored) is not. Called once, on the main thread, once the release is done.
void passStopsOn(const engine::process::NewBuild& build, const std::string& whom);
// The stops go to another build now (one that a build between started, which
// the run's follower follows in its place): the watch names it as `whom`.
void passStopsOnTo(const std::string& whom);

}  // namespace host
