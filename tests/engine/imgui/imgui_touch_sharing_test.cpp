// Which touches the service screen keeps from the game beneath it: SDL
// events pushed at a real engine window, taken by the engine's input step
// and drawn in real frames. A press over a window the screen drew is the
// screen's alone, also when it arrives with its own motion (as every touch
// on a touch screen does: no hover first); a press beside the windows is the
// game's; a drag stays with whoever got its press. The same holds while a
// text field of the screen has the keyboard, whose keys stay the screen's.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cstring>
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
        actor->setRender([this] {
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
        });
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
    // between two quick frames may not give), and the stage drawn with the
    // service screen on it.
    void frame() {
        engine::platform::update();
        engine::UpdateState step;
        step.dt = 16;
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
    Heard underHeard;
    Heard besideHeard;
    int payouts = 0;
    int keysHeard = 0;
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

// A frame without an ImGui frame (the screen closed) gives every place back.
TEST_F(ImGuiTouchSharing, AClosedScreenKeepsNothing) {
    actor->setRender({});
    frame();
    frame();
    touch(200, 150);
    EXPECT_EQ(underHeard.clicks, 1);
}

}  // namespace
