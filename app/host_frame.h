#pragma once
// One frame of the terminal and the host's script state machine: input,
// first-frame initialisation, the application step (script loading, commands,
// restarts and exit requests), stage update, the services' frame step and
// drawing. Also the
// host's window-event and key listeners and the fitting of the stage into
// the window. Main thread only.
#include <functional>

namespace engine {
class Event;
}

namespace host {

// Non-zero ends the frame loop of main.
int appFrame();
// True only when the command "_exit" was taken.
bool appUpdate();

// Scales the stage uniformly into the window's drawable size and centres it;
// a flipped screen is turned by 180 degrees about the window's centre.
void fitStageToWindow();
void applyCursorAndDebug(bool fit);
// Listener of the engine's raw SDL events: moves, size changes, minimise, restore.
void onWindowEvent(engine::Event* event);
// Listener of the stage's key-down event: Left-Alt+Enter, Left-Ctrl+F12.
void onStageKey(engine::Event* event);

// A step run in every frame after the services' frame step: the process
// tests' probe (tests/app/process_probe/), set by its main before the
// process runs. None in the terminal.
void setFrameProbe(std::function<void()> step);

}  // namespace host
