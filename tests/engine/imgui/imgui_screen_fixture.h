#pragma once
// A service screen for the input cases: an ImGui actor on a stage of its
// own, its window over the whole 400 x 300 display of a real GL context,
// frames drawn and updated as the terminal does, and SDL events handed to
// the engine core as SDL hands them on. A case's widgets go in widgets().
#include <gtest/gtest.h>
#include <imgui.h>

#include <memory>

#include "engine/imgui/imgui_actor.h"
#include "engine/platform/frame_update.h"
#include "engine/scene/stage.h"
#include "engine/scene/update_state.h"
#include "tests/support/display_required.h"
#include "tests/support/gl/std_material_fixture.h"

namespace engine::test {

class ImGuiScreenFixture : public testing::Test {
protected:
    // Between Begin and End of the screen's window, every frame.
    virtual void widgets() = 0;

    void SetUp() override {
        scene = std::make_unique<MaterialScene>(GlKind::es, 400, 300);
        if (!scene->ok())
            VEK_SKIP_WITHOUT_DISPLAY(scene->error());
        Stage::setInstance(new Stage());
        stage = Stage::instance();
        actor = new ImGuiActor();
        stage->addChild(actor);
        actor->setRender([this] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(400, 300));
            ImGui::Begin("Service", nullptr, ImGuiWindowFlags_NoDecoration);
            widgets();
            ImGui::End();
        });
    }
    // Whether SetUp left a screen to test (it skips without a display).
    bool ready() const { return actor.get() != nullptr; }
    void TearDown() override {
        if (actor)
            actor->detachFromParent();
        actor = nullptr;
        stage = nullptr;
        Stage::setInstance(nullptr);
        scene.reset();
    }

    void frame() {
        scene->draw(*actor);
        UpdateState step;
        step.dt = 16;
        actor->update(step);
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i)
            frame();
    }
    static void deliver(SDL_Event event) {
        bool quit = false;
        platform::handleSdlEvent(event, quit);
    }
    // The pointer moves there, presses and lets go, a frame after each.
    void click(ImVec2 at) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = int(at.x);
        e.motion.y = int(at.y);
        deliver(e);
        frame();
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event b{};
            b.type = type;
            b.button.button = SDL_BUTTON_LEFT;
            b.button.x = int(at.x);
            b.button.y = int(at.y);
            deliver(b);
            frame();
        }
    }

    std::unique_ptr<MaterialScene> scene;
    spStage stage;
    spImGuiActor actor;
};

}  // namespace engine::test
