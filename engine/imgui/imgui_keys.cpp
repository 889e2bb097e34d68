/*
 * Translates between key names, the library's key codes and SDL scancodes. The place of a name in
 * kNames fixes its code, so names and codes convert by position alone. Scancodes are turned into
 * codes by way of names: runs that both sides number alike are offset from their first key, and
 * the rest are looked up in a table of pairs. Code 0 stands for no key throughout.
 */
#include "engine/imgui/imgui_keys.h"

#include <cstring>
#include <iterator>

namespace engine::imgui {
namespace {

// In code order from 512.
constexpr const char* kNames[] = {
    "Tab", "LeftArrow", "RightArrow", "UpArrow", "DownArrow", "PageUp", "PageDown", "Home", "End", "Insert",
    "Delete", "Backspace", "Space", "Enter", "Escape", "LeftCtrl", "LeftShift", "LeftAlt", "LeftSuper",
    "RightCtrl", "RightShift", "RightAlt", "RightSuper", "Menu", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V",
    "W", "X", "Y", "Z", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "Apostrophe",
    "Comma", "Minus", "Period", "Slash", "Semicolon", "Equal", "LeftBracket", "Backslash", "RightBracket",
    "GraveAccent", "CapsLock", "ScrollLock", "NumLock", "PrintScreen", "Pause", "Keypad0", "Keypad1", "Keypad2",
    "Keypad3", "Keypad4", "Keypad5", "Keypad6", "Keypad7", "Keypad8", "Keypad9", "KeypadDecimal", "KeypadDivide",
    "KeypadMultiply", "KeypadSubtract", "KeypadAdd", "KeypadEnter", "KeypadEqual", "GamepadStart", "GamepadBack",
    "GamepadFaceUp", "GamepadFaceDown", "GamepadFaceLeft", "GamepadFaceRight", "GamepadDpadUp", "GamepadDpadDown",
    "GamepadDpadLeft", "GamepadDpadRight", "GamepadL1", "GamepadR1", "GamepadL2", "GamepadR2", "GamepadL3",
    "GamepadR3", "GamepadLStickUp", "GamepadLStickDown", "GamepadLStickLeft", "GamepadLStickRight",
    "GamepadRStickUp", "GamepadRStickDown", "GamepadRStickLeft", "GamepadRStickRight", "ModCtrl", "ModShift",
    "ModAlt", "ModSuper"};
// Catches a name added or left out, but not two names swapped: the order has to be kept by hand,
// since each place is a code.
static_assert(std::size(kNames) == kKeyCount - kFirstNamedKey);

// Pairs a scancode with a name instead of a code, so the table does not depend on the order of
// kNames. The name must be spelled exactly as there, or keyCode gives 0 and the key counts as
// unknown.
struct ScancodeKey {
    SDL_Scancode scancode;
    const char* name;
};

// The scancodes without a run of their own below.
constexpr ScancodeKey kScancodes[] = {
    {SDL_SCANCODE_TAB, "Tab"}, {SDL_SCANCODE_LEFT, "LeftArrow"}, {SDL_SCANCODE_RIGHT, "RightArrow"},
    {SDL_SCANCODE_UP, "UpArrow"}, {SDL_SCANCODE_DOWN, "DownArrow"}, {SDL_SCANCODE_PAGEUP, "PageUp"},
    {SDL_SCANCODE_PAGEDOWN, "PageDown"}, {SDL_SCANCODE_HOME, "Home"}, {SDL_SCANCODE_END, "End"},
    {SDL_SCANCODE_INSERT, "Insert"}, {SDL_SCANCODE_DELETE, "Delete"}, {SDL_SCANCODE_BACKSPACE, "Backspace"},
    {SDL_SCANCODE_SPACE, "Space"}, {SDL_SCANCODE_RETURN, "Enter"}, {SDL_SCANCODE_ESCAPE, "Escape"},
    {SDL_SCANCODE_LCTRL, "LeftCtrl"}, {SDL_SCANCODE_LSHIFT, "LeftShift"}, {SDL_SCANCODE_LALT, "LeftAlt"},
    {SDL_SCANCODE_LGUI, "LeftSuper"}, {SDL_SCANCODE_RCTRL, "RightCtrl"}, {SDL_SCANCODE_RSHIFT, "RightShift"},
    {SDL_SCANCODE_RALT, "RightAlt"}, {SDL_SCANCODE_RGUI, "RightSuper"}, {SDL_SCANCODE_APPLICATION, "Menu"},
    {SDL_SCANCODE_0, "0"}, {SDL_SCANCODE_APOSTROPHE, "Apostrophe"}, {SDL_SCANCODE_COMMA, "Comma"},
    {SDL_SCANCODE_MINUS, "Minus"}, {SDL_SCANCODE_PERIOD, "Period"}, {SDL_SCANCODE_SLASH, "Slash"},
    {SDL_SCANCODE_SEMICOLON, "Semicolon"}, {SDL_SCANCODE_EQUALS, "Equal"}, {SDL_SCANCODE_LEFTBRACKET, "LeftBracket"},
    {SDL_SCANCODE_BACKSLASH, "Backslash"}, {SDL_SCANCODE_RIGHTBRACKET, "RightBracket"},
    {SDL_SCANCODE_GRAVE, "GraveAccent"}, {SDL_SCANCODE_CAPSLOCK, "CapsLock"}, {SDL_SCANCODE_SCROLLLOCK, "ScrollLock"},
    {SDL_SCANCODE_NUMLOCKCLEAR, "NumLock"}, {SDL_SCANCODE_PRINTSCREEN, "PrintScreen"}, {SDL_SCANCODE_PAUSE, "Pause"},
    {SDL_SCANCODE_KP_0, "Keypad0"}, {SDL_SCANCODE_KP_PERIOD, "KeypadDecimal"}, {SDL_SCANCODE_KP_DIVIDE, "KeypadDivide"},
    {SDL_SCANCODE_KP_MULTIPLY, "KeypadMultiply"}, {SDL_SCANCODE_KP_MINUS, "KeypadSubtract"},
    {SDL_SCANCODE_KP_PLUS, "KeypadAdd"}, {SDL_SCANCODE_KP_ENTER, "KeypadEnter"}, {SDL_SCANCODE_KP_EQUALS, "KeypadEqual"},
};

}  // namespace

// A linear search for an exact, case-sensitive match; the name must not be null. "Tab" is at place
// 0 and gives kFirstNamedKey itself, "A" at place 34 gives kFirstNamedKey + 34. "None" is not in
// the list and so gives 0, which keyName turns back into "None".
int keyCode(const char* name) {
    for (int i = 0; i < int(std::size(kNames)); ++i)
        if (std::strcmp(kNames[i], name) == 0)
            return kFirstNamedKey + i;
    return 0;
}

const char* keyName(int code) {
    if (code == 0)
        return "None";
    // A negative index marks a code without a name. The caller then gets a null pointer, unlike
    // the "None" of code 0, and must check for it before using the text.
    const int index = keyIndex(code);
    return index < 0 ? nullptr : kNames[index];
}

// Gives 0 for a scancode found neither in a run nor in the table, as with F13 to F24. The gamepad
// and Mod names have no scancode here and are reached by name only.
int keyOfScancode(SDL_Scancode scancode) {
    // SDL numbers the letters, the digits 1 to 9, the function keys and the
    // keypad digits 1 to 9 in runs, like the layout.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return keyCode("A") + (scancode - SDL_SCANCODE_A);
    // The digit 0 stays out of the run: SDL puts it after 9, while kNames has it before 1. So 3 is
    // two past "1", and 0 comes from the table.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return keyCode("1") + (scancode - SDL_SCANCODE_1);
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return keyCode("F1") + (scancode - SDL_SCANCODE_F1);
    // The keypad is split the same way, with its 0 after 9 in SDL's order and before 1 in kNames,
    // so Keypad0 is a table entry too.
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return keyCode("Keypad1") + (scancode - SDL_SCANCODE_KP_1);
    for (const ScancodeKey& entry : kScancodes)
        if (entry.scancode == scancode)
            return keyCode(entry.name);
    return 0;
}

}  // namespace engine::imgui
