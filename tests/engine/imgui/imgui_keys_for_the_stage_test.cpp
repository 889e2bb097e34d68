// Which keys the ImGui actor keeps from the stage while an ImGui window is
// on screen: only those ImGui uses in the state its last frame left. The
// terminal's and the game's own keys (a function key, Left-Ctrl+F12) reach
// the stage's key listeners whatever has the focus; a text input that is
// active keeps the keys it types and edits with, keyboard navigation the
// keys it moves with. The events go through the engine core as SDL hands
// them on; the frames are drawn on a real GL context.
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>
#include <vector>

#include "engine/platform/key_event.h"
#include "engine/scene/event_callback.h"
#include "imgui_screen_fixture.h"

namespace {

struct Key {
    const char* name;
    SDL_Scancode scancode;
    Uint16 modifiers;
};

const Key kF3{"F3", SDL_SCANCODE_F3, KMOD_NONE};
const Key kCtrlF12{"Left-Ctrl+F12", SDL_SCANCODE_F12, KMOD_LCTRL};
const Key kA{"A", SDL_SCANCODE_A, KMOD_NONE};
const Key kDown{"DownArrow", SDL_SCANCODE_DOWN, KMOD_NONE};
const Key kTab{"Tab", SDL_SCANCODE_TAB, KMOD_NONE};
const Key kBackspace{"Backspace", SDL_SCANCODE_BACKSPACE, KMOD_NONE};
const Key kEnter{"Enter", SDL_SCANCODE_RETURN, KMOD_NONE};
const std::vector<Key> kKeys = {kF3, kCtrlF12, kA, kDown, kTab, kBackspace, kEnter};

class ImGuiKeysForTheStage : public engine::test::ImGuiScreenFixture {
protected:
    void SetUp() override {
        ImGuiScreenFixture::SetUp();
        if (!ready())
            return;
        stage->addEventListener(engine::platform::KeyEvent::KEY_DOWN,
                                engine::EventCallback::fromFunction([this](engine::Event* event) {
                                    heard.push_back(static_cast<engine::platform::KeyEvent*>(event)->data->keysym);
                                }));
    }
    void widgets() override {
        ImGui::Text("meters");
        ImGui::InputText("Name", text, sizeof text);
        inputAt = ImGui::GetItemRectMin();
        if (askForKeyboard)
            ImGui::CaptureKeyboardFromApp(true);
    }
    void click(float x, float y) { ImGuiScreenFixture::click(ImVec2(x, y)); }
    // Pressed and released between two frames, as a quick key comes: no
    // frame runs between, so the state of the last frame decides for every key.
    bool reachesTheStage(const Key& key) {
        heard.clear();
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.keysym.scancode = key.scancode;
            e.key.keysym.mod = key.modifiers;
            deliver(e);
        }
        return heard.size() == 1 && heard[0].scancode == key.scancode && heard[0].mod == key.modifiers;
    }
    bool textReachesTheStage() {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.text[0] = 'x';
        return !actor->onSDLEvent(e);
    }
    // What the stage hears in the state set up: every key but the kept ones.
    void expectKept(const char* state, const std::vector<const char*>& kept, bool textKept) {
        for (const Key& key : kKeys) {
            bool keep = false;
            for (const char* name : kept)
                keep = keep || std::string(name) == key.name;
            EXPECT_EQ(reachesTheStage(key), !keep) << state << ": " << key.name;
        }
        EXPECT_EQ(textReachesTheStage(), !textKept) << state << ": typed text";
    }

    std::vector<SDL_Keysym> heard;
    char text[32] = "ab";
    ImVec2 inputAt;
    bool askForKeyboard = false;
};

TEST_F(ImGuiKeysForTheStage, AFocusedWindowKeepsNoKey) {
    frame();
    frame();
    // A window that appears takes the focus, as the service screen does when
    // its key opens it.
    ASSERT_TRUE(actor->windowFocused());
    expectKept("a window focused", {}, false);
    // A click into the window, not on a widget, leaves it so.
    // (The frame of the release still wants the keyboard for the click.)
    click(300, 250);
    frame();
    ASSERT_TRUE(actor->windowFocused());
    expectKept("a window clicked", {}, false);
}

TEST_F(ImGuiKeysForTheStage, WhileImGuiWantsTheKeyboardItKeepsOnlyTheKeysItMovesWith) {
    struct Case {
        const char* state;
        bool navigation;
        bool ask;
    };
    for (const Case& c : {Case{"keyboard navigation", true, false}, Case{"the keyboard asked for", false, true}}) {
        ImGuiIO& io = ImGui::GetIO();
        if (c.navigation)
            io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
        else
            io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableKeyboard;
        askForKeyboard = c.ask;
        frame();
        frame();
        ASSERT_TRUE(actor->windowFocused()) << c.state;
        ASSERT_TRUE(io.WantCaptureKeyboard) << c.state;
        ASSERT_FALSE(io.WantTextInput) << c.state;
        expectKept(c.state, {"DownArrow", "Tab", "Enter"}, false);
    }
}

TEST_F(ImGuiKeysForTheStage, AnActiveTextInputKeepsItsTypingKeysOnly) {
    frame();
    click(inputAt.x + 5, inputAt.y + 5);
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.text[0] = 'c';
    deliver(e);
    frame();
    ASSERT_NE(std::string(text).find('c'), std::string::npos) << text;
    ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    expectKept("a text input active", {"A", "DownArrow", "Tab", "Backspace", "Enter"}, true);
}

}  // namespace
