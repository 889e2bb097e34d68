#pragma once
// The terminal handed over between an update's two builds.
//
// The old build, once its release is done, lets go of what keeps the
// installation (the data folder's hold, the single-instance lock) and then
// tells the new build, which waited for that since its start, however long
// the old build ran on (engine/process/update_hand_over.h). With
// `waitUpdate` the old build does not end there: it stays the process that
// a supervisor started and follows the new build to its end, sending the
// operator's SIGTERM, SIGHUP and SIGINT on to it, and ends with the new
// build's exit code, or 128 + N when signal N ended it (as a shell reports
// it: 137 after SIGKILL), so that the supervisor sees the new build's stop,
// crash or clean end as its own program's.
namespace host {

// At the end of the process, after the release; `exitCode` is the one the
// process earned. Without a started update that code; otherwise the code
// to end with (the new build's when it is followed).
int handOverToUpdate(int exitCode);

// Whether this process started an update's new build, which has the
// terminal (or will have it once this process lets go).
bool updateWasStarted();

// The new build's side, first of its start, before anything of the
// installation is read or taken: waits for the build that started this one
// to let go of it. Throws std::runtime_error when the operator's stop comes
// first.
void awaitUpdateHandOver();

// Whether this process was started by an update: its data folder's hold
// waits a moment for the old build's lock, which the system frees a moment
// after an old build that was killed has gone.
bool startedByUpdate();

}  // namespace host
