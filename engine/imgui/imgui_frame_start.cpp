#include "engine/imgui/imgui_frame_start.h"

#include <imgui.h>

namespace engine::imgui {
namespace {

void keepStyleUsable(ImGuiStyle& style) {
    if (!(style.Alpha >= 0.0f))
        style.Alpha = 0.0f;
    if (style.Alpha > 1.0f)
        style.Alpha = 1.0f;
    if (!(style.WindowMinSize.x >= 1.0f))
        style.WindowMinSize.x = 1.0f;
    if (!(style.WindowMinSize.y >= 1.0f))
        style.WindowMinSize.y = 1.0f;
    if (!(style.CurveTessellationTol > 0.0f))
        style.CurveTessellationTol = 1.25f;
    if (!(style.CircleTessellationMaxError > 0.0f))
        style.CircleTessellationMaxError = 0.30f;
    if (style.WindowMenuButtonPosition != ImGuiDir_None && style.WindowMenuButtonPosition != ImGuiDir_Left &&
        style.WindowMenuButtonPosition != ImGuiDir_Right)
        style.WindowMenuButtonPosition = ImGuiDir_Left;
    if (style.ColorButtonPosition != ImGuiDir_Left && style.ColorButtonPosition != ImGuiDir_Right)
        style.ColorButtonPosition = ImGuiDir_Right;
}

}  // namespace

void prepareNewFrame() {
    if (!ImGui::GetCurrentContext())
        return;
    ImGuiIO& io = ImGui::GetIO();
    if (!io.Fonts->IsBuilt()) {
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    if (!(io.DeltaTime > 0.0f))
        io.DeltaTime = 1.0f / 60.0f;
    if (!(io.DisplaySize.x >= 0.0f) || !(io.DisplaySize.y >= 0.0f))
        io.DisplaySize = ImVec2(0, 0);
    keepStyleUsable(ImGui::GetStyle());
}

}  // namespace engine::imgui
