// One real ImGui frame through the engine's renderer, read back: a window
// with text and a button lies where it was placed, in its colours, and what
// lies outside it is untouched; room reserved in a draw list and left
// unwritten draws nothing, and the frame around it is drawn.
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

// A red square is reserved as two triangles; only the upper right one is
// written before its window ends.
TEST_F(ImGuiDrawing, RoomLeftUnwrittenDrawsNothing) {
    const ImU32 red = IM_COL32(255, 0, 0, 255);
    actor->setRender([&] {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(200, 150));
        ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 0, 255, 255));
        ImGui::Begin("Room", nullptr, ImGuiWindowFlags_NoDecoration);
        ImDrawList& list = *ImGui::GetWindowDrawList();
        const ImVec2 white = ImGui::GetFontTexUvWhitePixel();
        list.PrimReserve(6, 4);
        const auto first = ImDrawIdx(list._VtxCurrentIdx);
        for (const ImVec2& corner : {ImVec2(20, 20), ImVec2(100, 20), ImVec2(100, 100), ImVec2(20, 100)})
            list.PrimWriteVtx(corner, white, red);
        for (int i = 0; i < 3; ++i)
            list.PrimWriteIdx(ImDrawIdx(first + i));
        ImGui::End();
        ImGui::PopStyleColor();
        ImGui::SetNextWindowPos(ImVec2(150, 110));
        ImGui::SetNextWindowSize(ImVec2(40, 30));
        ImGui::PushStyleColor(ImGuiCol_WindowBg, IM_COL32(0, 255, 0, 255));
        ImGui::Begin("After", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::End();
        ImGui::PopStyleColor();
    });
    for (int frame = 0; frame < 3; ++frame)
        scene->draw(*actor);

    EXPECT_TRUE(colourNear(scene->pixel(90, 30), Color(255, 0, 0, 255), 2));   // the written triangle
    EXPECT_TRUE(colourNear(scene->pixel(30, 90), Color(0, 0, 255, 255), 2));   // the unwritten one
    EXPECT_TRUE(colourNear(scene->pixel(10, 140), Color(0, 0, 255, 255), 2));  // the window around them
    EXPECT_TRUE(colourNear(scene->pixel(170, 125), Color(0, 255, 0, 255), 2)); // the next window
}

TEST_F(ImGuiDrawing, NothingIsDrawnWithoutARenderFunction) {
    scene->draw(*actor);
    EXPECT_TRUE(colourNear(scene->pixel(100, 75), Color(0, 0, 0, 0)));
    EXPECT_EQ(ImGui::GetFrameCount(), 0);
}

}  // namespace
