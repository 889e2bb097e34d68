// One real ImGui frame through the engine's renderer, read back: a window
// with text and a button lies where it was placed, in its colours, and what
// lies outside it is untouched.
#include <gtest/gtest.h>
#include <imgui.h>

#include "engine/imgui/imgui_actor.h"
#include "tests/support/display_required.h"
#include "tests/support/gl/std_material_fixture.h"

namespace {

using engine::Color;
using engine::test::colourNear;

class ImGuiDrawing : public testing::Test {
protected:
    void SetUp() override {
        scene = std::make_unique<engine::test::MaterialScene>(engine::test::GlKind::es, 200, 150);
        if (!scene->ok())
            VEK_SKIP_WITHOUT_DISPLAY(scene->error());
        actor = new engine::ImGuiActor();
    }
    void TearDown() override {
        actor = nullptr;
        scene.reset();
    }

    std::unique_ptr<engine::test::MaterialScene> scene;
    engine::spImGuiActor actor;
};

TEST_F(ImGuiDrawing, AWindowWithTextAndAButtonWhereItIsPlaced) {
    ImVec2 buttonMin;
    ImVec2 buttonMax;
    ImVec2 textMin;
    ImVec2 textMax;
    actor->setRender([&] {
        ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(255, 0, 0, 255));
        ImGui::PushStyleColor(ImGuiCol_Button, IM_COL32(0, 0, 255, 255));
        ImGui::PushStyleColor(ImGuiCol_Text, IM_COL32(255, 255, 255, 255));
        ImGui::SetNextWindowPos(ImVec2(20, 30));
        ImGui::SetNextWindowSize(ImVec2(120, 90));
        ImGui::Begin("Service", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::Text("WWWW");
        textMin = ImGui::GetItemRectMin();
        textMax = ImGui::GetItemRectMax();
        ImGui::Button("OK", ImVec2(60, 30));
        buttonMin = ImGui::GetItemRectMin();
        buttonMax = ImGui::GetItemRectMax();
        ImGui::End();
        ImGui::PopStyleColor(3);
    });
    scene->draw(*actor);
    scene->draw(*actor);

    EXPECT_TRUE(colourNear(scene->pixel(5, 5), Color(0, 0, 0, 0)));        // outside the window
    EXPECT_TRUE(colourNear(scene->pixel(150, 130), Color(0, 0, 0, 0)));
    EXPECT_TRUE(colourNear(scene->pixel(130, 110), Color(255, 0, 0, 255), 2));  // the window's background
    EXPECT_TRUE(colourNear(scene->pixel(22, 118), Color(255, 0, 0, 255), 2));
    ASSERT_GT(buttonMax.x, buttonMin.x);
    EXPECT_NEAR(buttonMax.x - buttonMin.x, 60, 0.5);
    // The button's face, beside its label.
    EXPECT_TRUE(colourNear(scene->pixel(int(buttonMin.x) + 3, int(buttonMin.y) + 3), Color(0, 0, 255, 255), 2));
    EXPECT_TRUE(colourNear(scene->pixel(int(buttonMax.x) - 3, int(buttonMax.y) - 3), Color(0, 0, 255, 255), 2));
    // The text: some of its pixels are light on the red background.
    int light = 0;
    for (int y = int(textMin.y); y < int(textMax.y); ++y)
        for (int x = int(textMin.x); x < int(textMax.x); ++x)
            if (scene->pixel(x, y).g() > 128)
                ++light;
    EXPECT_GT(light, 10);
}

TEST_F(ImGuiDrawing, NothingIsDrawnWithoutARenderFunction) {
    scene->draw(*actor);
    EXPECT_TRUE(colourNear(scene->pixel(100, 75), Color(0, 0, 0, 0)));
    EXPECT_EQ(ImGui::GetFrameCount(), 0);
}

}  // namespace
