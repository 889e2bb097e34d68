#pragma once
// The key codes that scripts use: the named-key layout of newer Dear ImGui
// releases (Tab is 512, the modifier keys end at 644, 645 keys counted),
// laid over the 512-entry key array of the library built here, whose own key
// index of a named key is its code minus 512. Key names are the layout's own.
#include <SDL2/SDL.h>

namespace engine::imgui {

inline constexpr int kFirstNamedKey = 512;
inline constexpr int kKeyCount = 645;

// The code of a named key ("Tab", "A", "Keypad5", "ModCtrl"), or 0.
int keyCode(const char* name);
// The name of a code: "None" for 0, null outside the named keys.
const char* keyName(int code);
// The library's key index of a code, or -1 when the code names no key.
inline int keyIndex(int code) {
    return code >= kFirstNamedKey && code < kKeyCount ? code - kFirstNamedKey : -1;
}
// The code of the key an SDL scancode stands for, or 0.
int keyOfScancode(SDL_Scancode scancode);

}  // namespace engine::imgui
