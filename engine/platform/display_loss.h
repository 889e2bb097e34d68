#pragma once
// The loss of the X display (the X server ended or restarted). Xlib's own
// answer is exit(), from inside whichever Xlib call found the connection
// broken: the static destructors then run in the middle of a frame, with
// the window, the GL context and the script worlds still up. Instead, the
// process ends here at once with the caller's exit code: its handler says
// why, the standard streams are flushed and the process leaves without
// exit handlers or static destructors. Nothing orderly can run at that
// point: the call that found the loss may sit deep in a frame or a script,
// and every release of the window or the GL context would call Xlib again.
#include <string>

namespace engine::platform {

// Called once with the reason ("connection to X server \":1\" broken (...)"),
// on the thread that found the loss; it logs, then the process ends.
using DisplayLossReport = void (*)(const std::string& reason);

// Installs the ending for the X display SDL's video opened; false (and
// nothing installed) when SDL runs without X11 (another video driver).
bool endProcessOnDisplayLoss(int exitCode, DisplayLossReport report);

}  // namespace engine::platform
