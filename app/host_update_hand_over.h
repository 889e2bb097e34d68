#pragma once
// The host's two ends of an update's hand-over, whose protocol is
// engine/process/update_hand_over.h: the old build, once its release is
// done, lets go of what keeps the installation (the data folder's hold, the
// single-instance lock), tells the new build, and follows it when the
// protocol says so; the new build waits for that first of its start.
#include <stdexcept>
#include <string>

namespace host {

// A followed new build whose follower is gone before it began: it does not
// start (the line is the text).
struct FollowerGone : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// At the end of the process, after the release; `exitCode` is the one the
// process earned. Without a started update that code; otherwise the code
// to end with (the new build's when it is followed).
int handOverToUpdate(int exitCode);

// Whether this process started an update's new build, which has the
// terminal (or will have it once this process lets go).
bool updateWasStarted();

// First thing in the process, before any thread runs: takes the record of
// what the build or image before passed on (engine/process/update_hand_over.h)
// out of the environment, and gives the installation's program folder it
// names ("" for none).
std::string takeHandOverRecord();

// The new build's side, first of its start, before anything of the
// installation is read or taken: waits for the build that started this one
// to let go of it, as the record taken says. Throws std::runtime_error when
// the operator's stop comes first.
void awaitUpdateHandOver();

// Whether this process was started by an update: its data folder's hold
// waits a moment for the old build's lock, which the system frees a moment
// after an old build that was killed has gone.
bool startedByUpdate();

}  // namespace host
