#pragma once
// A display that goes away (the X server ended or restarted under the
// cabinet) ends the terminal at once, with kDisplayLostExitCode and the
// line "display lost: ..." in the log, so that its supervisor starts it
// again on the new display. The release does not run: the loss is found
// inside a call on the dead display, anywhere in a frame or a script, and
// the release would have to close the window and the GL context through it.
// Nothing of value waits for the release: the accounting memory, the
// scripts' images and their store are committed at every change, as for a
// power cut.
namespace host {

constexpr int kDisplayLostExitCode = 3;

// Installed once SDL's video is up; nothing to do for a driver without X11.
void endOnDisplayLoss();

}  // namespace host
