#pragma once
// The terminal process from entry to exit: logging and SDL, the parameter
// store, the cookie store, start-up, the loading loop, the frame loop with
// its restart rule and build mode, and the release in its fixed order.

namespace host {

// The whole process; returns its exit code.
int runProcess(int argc, char** argv);

// With `restart` the script world is released and the restart rule applied:
// true means give up. Without it every process service is torn down, in
// order, and the result is true.
bool appRelease(bool restart);

}  // namespace host
