// The named-key layout: codes, names and the keys SDL's scancodes stand for.
#include "engine/imgui/imgui_keys.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using namespace engine::imgui;

TEST(ImGuiKeys, CodesAndNamesOfTheLayout) {
    // The cases sit mostly at the ends of runs, so a key inserted or dropped inside a run shifts a
    // later code and fails: A at 546 and Z at 571 leave room for exactly 26 letters, and F1
    // follows at 572.
    const struct {
        const char* name;
        int code;
    } cases[] = {{"Tab", 512}, {"Escape", 526}, {"LeftCtrl", 527}, {"0", 536}, {"A", 546}, {"B", 547},
                 {"Z", 571},   {"F1", 572},     {"F2", 573},       {"F12", 583}, {"Keypad0", 600},
                 {"KeypadEqual", 616}, {"GamepadStart", 617}, {"ModCtrl", 641}, {"ModSuper", 644}};
    for (const auto& c : cases) {
        EXPECT_EQ(keyCode(c.name), c.code) << c.name;
        EXPECT_STREQ(keyName(c.code), c.name);
        EXPECT_EQ(keyIndex(c.code), c.code - kFirstNamedKey);
    }
    // 0 stands for no key: an unknown name gives it, and it still has the printable name "None",
    // while codes outside the layout give a null name.
    EXPECT_EQ(keyCode("NoSuchKey"), 0);
    EXPECT_STREQ(keyName(0), "None");
    EXPECT_EQ(keyName(511), nullptr);
    EXPECT_EQ(keyName(kKeyCount), nullptr);
    // kKeyCount is one past the last code; 0 has a name but no index.
    EXPECT_EQ(keyIndex(kKeyCount), -1);
    EXPECT_EQ(keyIndex(0), -1);
}

TEST(ImGuiKeys, ScancodesStandForTheirKeys) {
    // SDL puts the digit 0 after 9, the layout puts it before 1 (at 536), so one fixed offset
    // cannot map both ends.
    const struct {
        SDL_Scancode scancode;
        const char* name;
    } cases[] = {{SDL_SCANCODE_A, "A"},         {SDL_SCANCODE_Z, "Z"},           {SDL_SCANCODE_1, "1"},
                 {SDL_SCANCODE_9, "9"},         {SDL_SCANCODE_0, "0"},           {SDL_SCANCODE_F2, "F2"},
                 {SDL_SCANCODE_KP_5, "Keypad5"}, {SDL_SCANCODE_KP_0, "Keypad0"}, {SDL_SCANCODE_RETURN, "Enter"},
                 {SDL_SCANCODE_BACKSPACE, "Backspace"}, {SDL_SCANCODE_RCTRL, "RightCtrl"}};
    for (const auto& c : cases)
        EXPECT_STREQ(keyName(keyOfScancode(c.scancode)), c.name) << c.name;
    // A scancode without a key in the layout gives 0.
    EXPECT_EQ(keyOfScancode(SDL_SCANCODE_F20), 0);
}

}  // namespace
