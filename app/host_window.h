#pragma once
// The host's side of the window and the stage: the fitting of the stage
// into the window (a flipped screen turned by 180 degrees), the cursor mode
// and the statistics overlay a world starts with, and the host's listeners:
// window events, the stage's activation (the sound system's pause and
// resume) and its keys (Left-Alt+Enter, Left-Ctrl+F12). Main thread only.
namespace engine {
class Event;
}

namespace host {

// Scales the stage uniformly into the window's drawable size and centres it;
// a flipped screen is turned by 180 degrees about the window's centre.
void fitStageToWindow();
// `screen_flipped` where it is given, else the accounting memory's setting.
bool isScreenFlipped();
// The soft cursor and the statistics overlay where the parameters ask for
// them; with `fit`, the stage fitted as well.
void applyCursorAndDebug(bool fit);

// The listeners of the window's events and of the stage's activation, added
// once for each main world's start and removed at its release (removeAll).
void listenToWindowAndStage();
// The stage's key listener; added again with each world the host starts,
// since a destroyed world's stage loses its listeners.
void listenToStageKeys();
void removeHostListeners();

// Listener of the engine's raw SDL events: moves, size changes, minimise, restore.
void onWindowEvent(engine::Event* event);
// Listener of the stage's key-down event: Left-Alt+Enter, Left-Ctrl+F12.
void onStageKey(engine::Event* event);

}  // namespace host
