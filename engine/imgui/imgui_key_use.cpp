/*
 * Decides whether a key goes to ImGui: the refusals come first, then an active text input accepts
 * whatever is left, and otherwise a short list of key names decides.
 */
#include "engine/imgui/imgui_key_use.h"

#include "engine/imgui/imgui_keys.h"

namespace engine::imgui {
namespace {

bool isFunctionKey(SDL_Scancode scancode) {
    // SDL does not number F13 right after F12, so one range would take in other keys.
    return (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) ||
           (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24);
}

bool isMovingKey(int code) {
    static const char* const kNames[] = {"Tab",      "LeftArrow", "RightArrow", "UpArrow", "DownArrow",
                                         "PageUp",   "PageDown",  "Home",       "End",     "Space",
                                         "Enter",    "KeypadEnter", "Escape"};
    for (const char* name : kNames)
        if (code == keyCode(name))
            return true;
    return false;
}

}  // namespace

bool usesKey(const KeyboardWants& wants, SDL_Scancode scancode) {
    if (!wants.keyboard || isFunctionKey(scancode))
        return false;
    const int code = keyOfScancode(scancode);
    // Past this point a name unknown to keyCode, which also gives 0, cannot match in isMovingKey.
    if (code == 0)
        return false;
    return wants.textInput || isMovingKey(code);
}

}  // namespace engine::imgui
