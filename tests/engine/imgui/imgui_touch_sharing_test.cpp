// Which touches the service screen keeps from the game beneath it: SDL
// events pushed at a real engine window, taken by the engine's input step
// and drawn in real frames. A press over a window the screen drew is the
// screen's alone, also when it arrives with its own motion (as every touch
// on a touch screen does: no hover first); a press beside the windows is the
// game's; a drag stays with whoever got its press. The same holds while a
// text field of the screen has the keyboard, whose keys stay the screen's.
// A screen that draws no frames takes none of this and keeps none of it for
// when it draws again.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/imgui/imgui_actor.h"
#include "engine/platform/core.h"
#include "engine/platform/frame_update.h"
#include "engine/platform/key_event.h"
#include "engine/scene/actors/color_rect_sprite.h"
#include "engine/scene/stage.h"
#include "engine/scene/touch_event.h"
#include "engine/scene/update_state.h"
#include "tests/engine/platform/engine_session.h"
#include "tests/support/display_required.h"

namespace {

using engine::test::EngineSession;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// What reached one game actor (which has no children).
struct Heard {
    int downs = 0;
    int ups = 0;
    int clicks = 0;
};

engine::platform::InitOptions windowOptions() {
    engine::platform::InitOptions options = EngineSession::defaultOptions();
    options.windowWidth = kWidth;
    options.windowHeight = kHeight;
    return options;
}

class ImGuiTouchSharing : public testing::Test {
protected:
    ImGuiTouchSharing() : session(windowOptions()) {}

    void SetUp() override {
        if (!session.ok())
            VEK_SKIP_WITHOUT_DISPLAY(session.error());
        stage = new engine::Stage(true);
        stage->setSize(float(kWidth), float(kHeight));
        engine::Stage::setInstance(stage);
        // The game's button lies under the service window; the other one
        // beside it.
        under = gameActor(100, 100, 200, 100, underHeard);
        beside = gameActor(470, 370, 120, 80, besideHeard);
        stage->addEventListener(engine::platform::KeyEvent::KEY_DOWN,
                                engine::EventCallback::fromFunction([this](engine::Event*) { ++keysHeard; }));
        actor = new engine::ImGuiActor();
        stage->addChild(actor);
        screen = [this] {
            ImGui::SetNextWindowPos(ImVec2(50, 50), ImGuiCond_Always);
            ImGui::SetNextWindowSize(ImVec2(400, 300), ImGuiCond_Always);
            ImGui::Begin("Service");
            ImGui::InputText("Name", text, sizeof text);
            inputAt = ImGui::GetItemRectMin();
            // Over the middle of the game's button beneath.
            ImGui::SetCursorScreenPos(ImVec2(150, 130));
            if (ImGui::Button("Pay out", ImVec2(100, 40)))
                ++payouts;
            ImGui::End();
        };
        actor->setRender(screen);
        away();
    }
    void TearDown() override {
        if (actor)
            actor->detachFromParent();
        actor = nullptr;
        engine::Stage::setInstance(nullptr);
        stage = nullptr;
        engine::platform::removeEventHandler(this);
    }

    engine::spActor gameActor(float x, float y, float w, float h, Heard& heard) {
        engine::intrusive_ptr<engine::ColorRectSprite> box = new engine::ColorRectSprite;
        box->setPosition(x, y);
        box->setSize(w, h);
        box->setColor(engine::Color(255, 0, 0, 255));
        stage->addChild(box);
        const auto count = [](int& counter) {
            return engine::EventCallback::fromFunction([&counter](engine::Event*) { ++counter; });
        };
        box->addEventListener(engine::TouchEvent::TOUCH_DOWN, count(heard.downs));
        box->addEventListener(engine::TouchEvent::TOUCH_UP, count(heard.ups));
        box->addEventListener(engine::TouchEvent::CLICK, count(heard.clicks));
        return box;
    }

    // The terminal's frame: the input step with what SDL queued, the
    // screen's update (a step of the stage's clock, which the wall clock
    // between two quick frames may not give, or the steps of a fixed-step
    // clock), and the stage drawn with the service screen on it.
    void frame() {
        engine::platform::update();
        engine::UpdateState step;
        step.dt = 16 / stepsPerFrame;
        for (step.iteration = 0; step.iteration < stepsPerFrame; ++step.iteration)
            actor->update(step);
        ASSERT_TRUE(engine::platform::beginRendering());
        const engine::Color clear(0, 0, 0, 255);
        stage->render(&clear, engine::Rect(0, 0, kWidth, kHeight));
        engine::platform::swapDisplayBuffers();
    }
    // The pointer leaves for a corner that neither the screen nor the game's
    // actors cover, and rests there for some frames.
    void away() {
        engine::test::pushMouseMotion(kWidth - 5, kHeight - 5);
        for (int i = 0; i < 3; ++i)
            frame();
    }
    // Moved onto the place and pressed there in one step, as a touch comes.
    void touch(int x, int y) {
        engine::test::pushMouseMotion(x, y);
        engine::test::pushMouseButton(true, SDL_BUTTON_LEFT, x, y);
        engine::test::pushMouseButton(false, SDL_BUTTON_LEFT, x, y);
        frame();
        frame();
    }
    // Pressed at one place, moved to the other in a frame of its own and
    // released there.
    void drag(int fromX, int fromY, int toX, int toY) {
        engine::test::pushMouseMotion(fromX, fromY);
        engine::test::pushMouseButton(true, SDL_BUTTON_LEFT, fromX, fromY);
        frame();
        engine::test::pushMouseMotion(toX, toY);
        frame();
        engine::test::pushMouseButton(false, SDL_BUTTON_LEFT, toX, toY);
        frame();
        frame();
    }
    void pushText(const char* typed) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(engine::platform::getWindow());
        std::strncpy(e.text.text, typed, sizeof e.text.text - 1);
        SDL_PushEvent(&e);
    }
    // Into the text field, which then holds the typed letter.
    void focusTheField() {
        touch(int(inputAt.x) + 5, int(inputAt.y) + 5);
        pushText("z");
        frame();
        ASSERT_NE(std::string(text).find('z'), std::string::npos) << text;
        ASSERT_TRUE(ImGui::GetIO().WantTextInput);
    }
    void clearHeard() {
        underHeard = besideHeard = {};
        payouts = 0;
        keysHeard = 0;
    }
    bool keyReachesTheStage() {
        keysHeard = 0;
        engine::test::pushKey(true, SDL_SCANCODE_A);
        engine::test::pushKey(false, SDL_SCANCODE_A);
        frame();
        return keysHeard == 1;
    }

    EngineSession session;
    engine::intrusive_ptr<engine::Stage> stage;
    engine::spActor under;
    engine::spActor beside;
    engine::spImGuiActor actor;
    std::function<void()> screen;
    Heard underHeard;
    Heard besideHeard;
    int payouts = 0;
    int keysHeard = 0;
    int stepsPerFrame = 1;
    char text[32] = "ab";
    ImVec2 inputAt;
};

TEST_F(ImGuiTouchSharing, APressOverTheWindowReachesNoActorAndOneBesideItReachesTheGame) {
    struct Case {
        const char* state;
        bool fieldFocused;
    };
    for (const Case& c : {Case{"nothing focused", false}, Case{"a text field focused", true}}) {
        SCOPED_TRACE(c.state);
        if (c.fieldFocused)
            focusTheField();
        else
            away();
        clearHeard();
        touch(200, 150);
        EXPECT_EQ(payouts, 1) << "the screen's button takes the touch";
        EXPECT_EQ(underHeard.downs + underHeard.ups + underHeard.clicks, 0) << "the game's button beneath hears nothing";

        if (c.fieldFocused) {
            focusTheField();
            EXPECT_FALSE(keyReachesTheStage()) << "the field keeps its typing keys";
        } else {
            away();
        }
        clearHeard();
        touch(530, 410);
        EXPECT_EQ(besideHeard.clicks, 1) << "beside the window the game is touched";
        EXPECT_EQ(payouts, 0);
        // The press beside took the keyboard from the field too (the frame
        // after its own tells).
        frame();
        EXPECT_FALSE(ImGui::GetIO().WantTextInput);
        EXPECT_TRUE(keyReachesTheStage());
    }
}

TEST_F(ImGuiTouchSharing, TheReleaseAndTheMotionsOfADragFollowItsPress) {
    // The game's press, dragged over the window and let go there: the game's
    // actor is released (no click, and not left pressed); the release lands
    // on the game's actor beneath as the game's touch-up, and no press of
    // the screen's button is made of it.
    drag(530, 410, 200, 150);
    EXPECT_EQ(besideHeard.downs, 1);
    EXPECT_EQ(besideHeard.ups, 1);
    EXPECT_EQ(besideHeard.clicks, 0);
    EXPECT_EQ(beside->getPressed(), 0);
    EXPECT_EQ(underHeard.downs + underHeard.clicks, 0);
    EXPECT_EQ(payouts, 0);

    // The screen's press, dragged out of the window onto the game's actor
    // and let go there: the game hears none of it.
    away();
    clearHeard();
    drag(200, 150, 530, 410);
    EXPECT_EQ(besideHeard.downs + besideHeard.ups + besideHeard.clicks, 0);
    EXPECT_EQ(payouts, 0) << "released off the button: no press";
    // Then the game's again.
    touch(530, 410);
    EXPECT_EQ(besideHeard.clicks, 1);
}

// Fingers, as a terminal on the touch API gets them, are shared out by the
// hook the same way (their places are fractions of the window).
TEST_F(ImGuiTouchSharing, FingersAreSharedAsPressesAre) {
    const auto finger = [&](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x / kWidth;
        e.tfinger.y = y / kHeight;
        return actor->onSDLEvent(e);
    };
    struct Step {
        Uint32 type;
        SDL_FingerID id;
        float x, y;
        bool screens;
    };
    const Step steps[] = {
        {SDL_FINGERDOWN, 1, 200, 150, true},     // on the window
        {SDL_FINGERMOTION, 1, 530, 410, true},  // dragged out: still the screen's
        {SDL_FINGERUP, 1, 530, 410, true},
        {SDL_FINGERDOWN, 2, 530, 410, false},   // beside it: the game's
        {SDL_FINGERMOTION, 2, 200, 150, false}, // and its drag over the window
        {SDL_FINGERUP, 2, 200, 150, false},
        {SDL_FINGERDOWN, 3, 40, 40, false},     // just outside the window
        {SDL_FINGERUP, 3, 40, 40, false},
    };
    for (const Step& s : steps)
        EXPECT_EQ(finger(s.type, s.id, s.x, s.y), s.screens) << std::hex << s.type << " finger " << s.id;
}

// A fixed-step clock steps the screen several times in one frame: only a
// frame without an ImGui frame gives its input back, so a quick tap the
// screen took in that frame's input step still presses its button.
TEST_F(ImGuiTouchSharing, ATapPressesInAFrameOfSeveralClockSteps) {
    stepsPerFrame = 2;
    touch(200, 150);
    EXPECT_EQ(payouts, 1);
    EXPECT_EQ(underHeard.downs + underHeard.ups + underHeard.clicks, 0);
}

// A frame without an ImGui frame (the screen closed) gives every place back.
TEST_F(ImGuiTouchSharing, AClosedScreenKeepsNothing) {
    actor->setRender({});
    frame();
    frame();
    touch(200, 150);
    EXPECT_EQ(underHeard.clicks, 1);
}

// A screen that draws no frames (no render function, off the stage, hidden)
// takes no input and keeps none: when it draws again, with the pointer over
// its button, it starts from where the pointer is, with no button held, no
// key and no text pending, and only a press it sees presses its button.
TEST_F(ImGuiTouchSharing, WhatCameWhileTheScreenDrewNoFramesPressesNothingWhenItDrawsAgain) {
    struct Way {
        const char* name;
        std::function<void()> close;
        std::function<void()> open;
    };
    const Way ways[] = {
        {"closed by setRender(nil)", [&] { actor->setRender({}); }, [&] { actor->setRender(screen); }},
        {"off the stage", [&] { actor->detachFromParent(); }, [&] { stage->addChild(actor); }},
        {"hidden", [&] { actor->setVisible(false); }, [&] { actor->setVisible(true); }},
    };
    // What comes between the close and the open; the screen's button lies at (200, 150).
    enum class Meanwhile { TapPointerResting, TapPointerAwayAndBack, HeldPressReleased, KeysAndText };
    const struct {
        Meanwhile what;
        const char* name;
    } meanwhiles[] = {
        {Meanwhile::TapPointerResting, "a tap on the game where the button lies, the pointer resting there"},
        {Meanwhile::TapPointerAwayAndBack, "a tap there, the pointer moved away and back"},
        {Meanwhile::HeldPressReleased, "the screen's press on the button held at the close, released while closed"},
        {Meanwhile::KeysAndText, "text typed and Delete held while the text field had the keyboard"},
    };
    for (const Way& way : ways) {
        for (const auto& meanwhile : meanwhiles) {
            SCOPED_TRACE(std::string(way.name) + ", " + meanwhile.name);
            const bool tapped =
                meanwhile.what == Meanwhile::TapPointerResting || meanwhile.what == Meanwhile::TapPointerAwayAndBack;
            away();
            if (meanwhile.what == Meanwhile::KeysAndText) {
                std::strcpy(text, "ab");
                focusTheField();
            }
            if (meanwhile.what == Meanwhile::HeldPressReleased) {
                engine::test::pushMouseMotion(200, 150);
                engine::test::pushMouseButton(true, SDL_BUTTON_LEFT, 200, 150);
                frame();
            }
            clearHeard();
            way.close();
            frame();
            frame();
            switch (meanwhile.what) {
                case Meanwhile::TapPointerResting: touch(200, 150); break;
                case Meanwhile::TapPointerAwayAndBack:
                    touch(200, 150);
                    engine::test::pushMouseMotion(kWidth - 5, kHeight - 5);
                    frame();
                    engine::test::pushMouseMotion(200, 150);
                    frame();
                    break;
                case Meanwhile::HeldPressReleased:
                    engine::test::pushMouseButton(false, SDL_BUTTON_LEFT, 200, 150);
                    frame();
                    break;
                case Meanwhile::KeysAndText:
                    pushText("q");
                    engine::test::pushKey(true, SDL_SCANCODE_DELETE);
                    frame();
                    EXPECT_EQ(keysHeard, 1) << "the key is the game's";
                    break;
            }
            if (tapped)
                EXPECT_EQ(underHeard.clicks, 1) << "the tap is the game's";
            const std::string typed = text;
            way.open();
            for (int i = 0; i < 3; ++i)
                frame();
            EXPECT_EQ(payouts, 0) << "nothing is pressed at the open";
            EXPECT_EQ(std::string(text), typed) << "nothing typed while closed reaches the field";
            if (meanwhile.what == Meanwhile::KeysAndText)
                engine::test::pushKey(false, SDL_SCANCODE_DELETE);
            touch(200, 150);
            EXPECT_EQ(payouts, 1) << "a press the screen sees presses its button";
            EXPECT_EQ(underHeard.clicks, tapped ? 1 : 0);
        }
    }
}

}  // namespace
