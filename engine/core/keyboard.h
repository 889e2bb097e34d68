#pragma once
// Whether a key is held, and a per-frame copy of the key state so that a key
// that went down or up since the last frame can be told apart. Keys are SDL
// scancodes; only scancodes 0 to 255 are answered. Main thread only.
#include <cstdint>

namespace engine::keyboard {

// The copy is taken only while at least one user has enabled it; the first
// user starts from an empty copy.
void enable();
void disable();
// Copies the live state; called at the start of every frame.
void update();

bool isPressed(int scancode);
// Held now and not held at the last copy.
bool wasPressed(int scancode);
// Not held now and held at the last copy.
bool wasReleased(int scancode);

// Where the live state comes from: SDL_GetKeyboardState unless replaced, for
// example by a test that has no window. Null restores SDL's state.
using StateSource = const std::uint8_t* (*)(int* length);
void setStateSource(StateSource source);

}  // namespace engine::keyboard
