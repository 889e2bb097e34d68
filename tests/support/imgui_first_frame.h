#pragma once
// A new context whose settings files live in the data folder, brought to the
// start of its first frame (a 400 x 300 display at 60 frames a second): the
// frame that reads the settings file.
#include <imgui.h>

#include "engine/imgui/imgui_frame_start.h"
#include "engine/imgui/imgui_settings_files.h"

namespace test_support {

inline ImGuiContext* startFirstFrame() {
    ImGuiContext* context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    engine::imgui::placeSettingsFiles(*context);
    io.DisplaySize = ImVec2(400, 300);
    io.DeltaTime = 1.0f / 60.0f;
    engine::imgui::prepareNewFrame();
    ImGui::NewFrame();
    return context;
}

}  // namespace test_support
