#pragma once
// One frame of the terminal, which drives everything else: input, the
// first frame of each main world (the services' start, then the host's
// preparation and the world's script loading), the application step
// (deliveries, commands, restarts and exit requests), the stage update, the
// services' frame step and drawing. Main thread only.
#include <functional>

namespace host {

// Non-zero ends the frame loop of main.
int appFrame();
// True only when the command "_exit" was taken.
bool appUpdate();

// A step run in every frame after the services' frame step: the process
// tests' probe (tests/app/process_probe/), set by its main before the
// process runs. None in the terminal.
void setFrameProbe(std::function<void()> step);
// Runs that step, and draws the stage into the window as a frame does, for
// a frame loop of the host's own (the error screen's).
void runFrameProbeStep();
void drawStageFrame();

}  // namespace host
