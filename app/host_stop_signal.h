#pragma once
// The operator's stop: SIGTERM ends the terminal in order, also while a
// script never returns. The handler only raises the stop request of
// base/script_stop.h, which ends the running script with a Lua error; the host
// then leaves its frame loop and the release runs as on any orderly end (exit
// code 0). A native call that never returns (a pattern match whose
// backtracking never ends) runs no Lua instruction and cannot be ended so:
// when the host has not taken the stop within kStopGraceSeconds, the process
// ends at once, without the release, with -1 and a line on standard error.
namespace host {

constexpr unsigned kStopGraceSeconds = 5;

// Installs the SIGTERM handler. Called before SDL starts, so that SDL leaves
// SIGTERM alone instead of turning it into a window quit, which a terminal
// with `app_close` off would ignore.
void installStopSignal();

// True once a stop has been requested. The first call that sees it logs the
// stop and ends the grace period; scripts run normally from then on.
bool takeStop();

}  // namespace host
