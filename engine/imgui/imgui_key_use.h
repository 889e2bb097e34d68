#pragma once
// The keys ImGui uses, in the state its last frame left: while a text input
// is active, every key it has a name for but the function keys (those it
// types and edits with, their shortcuts included); while it wants the
// keyboard otherwise (keyboard navigation, an active widget, a modal
// window, a script's request), the keys it moves, picks and cancels with;
// else none. The function keys are never ImGui's: they stay the terminal's
// and the game's (Left-Ctrl+F12 ends the terminal, a service screen opens
// and closes on one).
#include <SDL2/SDL.h>

namespace engine::imgui {

struct KeyboardWants {
    bool keyboard = false;   // the IO's WantCaptureKeyboard
    bool textInput = false;  // the IO's WantTextInput
};

bool usesKey(const KeyboardWants& wants, SDL_Scancode scancode);

}  // namespace engine::imgui
