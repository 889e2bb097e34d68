// Keys tapped faster than the frames come: a press and its release that
// both arrive between two frames (a fast keyboard, a scanner that types, a
// frame slowed by a loaded machine) still reach the screen as a tap, and
// so does each of several taps that arrive together. The events go through
// the engine core as SDL hands them on; the frames are real ImGui frames
// drawn on a real GL context.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstring>

#include "imgui_screen_fixture.h"

namespace {

class ImGuiKeyTaps : public engine::test::ImGuiScreenFixture {
protected:
    void widgets() override {
        ImGui::InputText("Name", name, sizeof name);
        nameAt = ImGui::GetItemRectMin();
        if (ImGui::InputText("Code", code, sizeof code, ImGuiInputTextFlags_EnterReturnsTrue))
            ++codesEntered;
        codeAt = ImGui::GetItemRectMin();
    }
    static void key(Uint32 type, SDL_Scancode scancode, Uint16 modifiers = KMOD_NONE) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = scancode;
        e.key.keysym.mod = modifiers;
        deliver(e);
    }
    // Down and up with no frame between.
    static void tap(SDL_Scancode scancode) {
        key(SDL_KEYDOWN, scancode);
        key(SDL_KEYUP, scancode);
    }
    // Down for a few frames, as a key pressed at frame speed.
    void hold(SDL_Scancode scancode) {
        key(SDL_KEYDOWN, scancode);
        frames(2);
        key(SDL_KEYUP, scancode);
        frames(2);
    }
    // Edits the name field with the caret at its end. A field being edited
    // keeps a text of its own: a click beside it ends that first.
    void editName(const char* text) {
        click(ImVec2(300, 250));
        std::strcpy(name, text);
        frames(2);
        click(ImVec2(nameAt.x + 5, nameAt.y + 5));
        hold(SDL_SCANCODE_END);
        ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    }

    char name[32] = "";
    char code[32] = "";
    ImVec2 nameAt;
    ImVec2 codeAt;
    int codesEntered = 0;
};

TEST_F(ImGuiKeyTaps, EveryBackspaceTappedBetweenTwoFramesErasesOneCharacter) {
    const struct {
        const char* how;
        int tapsTogether;  // taps that arrive between the same two frames
        int framesAfter;   // frames drawn after each group of taps
    } cases[] = {
        {"each tap between two frames", 1, 1},
        {"each tap followed by two frames", 1, 2},
        {"two taps between two frames", 2, 1},
        {"three taps between two frames", 3, 2},
        {"all six taps between two frames", 6, 1},
    };
    for (const auto& c : cases) {
        editName("abcdefgh");
        for (int taps = 0; taps < 6; taps += c.tapsTogether) {
            for (int i = 0; i < c.tapsTogether; ++i)
                tap(SDL_SCANCODE_BACKSPACE);
            frames(c.framesAfter);
        }
        frames(12);
        EXPECT_STREQ(name, "ab") << c.how;
    }
}

TEST_F(ImGuiKeyTaps, ShortcutTappedWithItsModifierBetweenTwoFramesActs) {
    editName("abcdefgh");
    // Ctrl+A as a fast hand types it: all four events before the next frame.
    key(SDL_KEYDOWN, SDL_SCANCODE_LCTRL, KMOD_LCTRL);
    key(SDL_KEYDOWN, SDL_SCANCODE_A, KMOD_LCTRL);
    key(SDL_KEYUP, SDL_SCANCODE_A, KMOD_LCTRL);
    key(SDL_KEYUP, SDL_SCANCODE_LCTRL, KMOD_NONE);
    frames(2);
    tap(SDL_SCANCODE_BACKSPACE);
    frames(3);
    EXPECT_STREQ(name, "");
}

TEST_F(ImGuiKeyTaps, ReturnTappedBetweenTwoFramesEndsTheInputOnce) {
    for (const SDL_Scancode enter : {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER}) {
        click(ImVec2(300, 250));
        std::strcpy(code, "1234");
        frames(2);
        click(ImVec2(codeAt.x + 5, codeAt.y + 5));
        ASSERT_TRUE(ImGui::GetIO().WantTextInput);
        codesEntered = 0;
        tap(enter);
        frames(4);
        EXPECT_EQ(codesEntered, 1) << SDL_GetScancodeName(enter);
        EXPECT_FALSE(ImGui::GetIO().WantTextInput) << "the input is left";
    }
}

TEST_F(ImGuiKeyTaps, AKeyHeldDownIsOnePressHoweverManyRepeatsSdlSends) {
    editName("abcdefgh");
    // SDL repeats the down event of a held key; ImGui makes its own repeats
    // from how long the key is down, so repeats are no further presses.
    key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE);
    for (int i = 0; i < 3; ++i) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.state = SDL_PRESSED;
        e.key.repeat = 1;
        e.key.keysym.scancode = SDL_SCANCODE_BACKSPACE;
        deliver(e);
    }
    frame();
    key(SDL_KEYUP, SDL_SCANCODE_BACKSPACE);
    frames(6);
    EXPECT_STREQ(name, "abcdefg");
}

}  // namespace
