#include "engine/imgui/imgui_frame_start.h"

#include <imgui.h>

#include <cmath>

#include "engine/imgui/imgui_settings_files.h"

namespace engine::imgui {
namespace {

// The numbers of the style. One that is not finite (NaN reaches the
// library's table of circle segments as an index out of its range), or so
// large that a rounding made of it would (past 2^31 as an int), is the
// default style's.
constexpr float ImGuiStyle::*kNumbers[] = {
    &ImGuiStyle::Alpha,           &ImGuiStyle::DisabledAlpha,      &ImGuiStyle::WindowRounding,
    &ImGuiStyle::WindowBorderSize, &ImGuiStyle::ChildRounding,     &ImGuiStyle::ChildBorderSize,
    &ImGuiStyle::PopupRounding,   &ImGuiStyle::PopupBorderSize,    &ImGuiStyle::FrameRounding,
    &ImGuiStyle::FrameBorderSize, &ImGuiStyle::IndentSpacing,      &ImGuiStyle::ColumnsMinSpacing,
    &ImGuiStyle::ScrollbarSize,   &ImGuiStyle::ScrollbarRounding,  &ImGuiStyle::GrabMinSize,
    &ImGuiStyle::GrabRounding,    &ImGuiStyle::LogSliderDeadzone,  &ImGuiStyle::TabRounding,
    &ImGuiStyle::TabBorderSize,   &ImGuiStyle::TabMinWidthForCloseButton, &ImGuiStyle::MouseCursorScale,
    &ImGuiStyle::CurveTessellationTol, &ImGuiStyle::CircleTessellationMaxError,
};
constexpr ImVec2 ImGuiStyle::*kPairs[] = {
    &ImGuiStyle::WindowPadding,     &ImGuiStyle::WindowMinSize,       &ImGuiStyle::WindowTitleAlign,
    &ImGuiStyle::FramePadding,      &ImGuiStyle::ItemSpacing,         &ImGuiStyle::ItemInnerSpacing,
    &ImGuiStyle::CellPadding,       &ImGuiStyle::TouchExtraPadding,   &ImGuiStyle::ButtonTextAlign,
    &ImGuiStyle::SelectableTextAlign, &ImGuiStyle::DisplayWindowPadding, &ImGuiStyle::DisplaySafeAreaPadding,
};

void keepNumbersFinite(ImGuiStyle& style) {
    static const ImGuiStyle defaults;
    for (float ImGuiStyle::*number : kNumbers)
        if (!usableStyleNumber(style.*number))
            style.*number = defaults.*number;
    for (ImVec2 ImGuiStyle::*pair : kPairs) {
        if (!usableStyleNumber((style.*pair).x))
            (style.*pair).x = (defaults.*pair).x;
        if (!usableStyleNumber((style.*pair).y))
            (style.*pair).y = (defaults.*pair).y;
    }
}

void keepStyleUsable(ImGuiStyle& style) {
    keepNumbersFinite(style);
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

// The settings of the IO that scripts set; one that is not a finite number
// (a NaN font scale reaches the draw list's tables too) is the default's.
constexpr float ImGuiIO::*kIoNumbers[] = {
    &ImGuiIO::IniSavingRate,  &ImGuiIO::MouseDoubleClickTime, &ImGuiIO::MouseDoubleClickMaxDist,
    &ImGuiIO::MouseDragThreshold, &ImGuiIO::KeyRepeatDelay,   &ImGuiIO::KeyRepeatRate,
    &ImGuiIO::FontGlobalScale, &ImGuiIO::ConfigMemoryCompactTimer,
};

void keepIoUsable(ImGuiIO& io) {
    static const ImGuiIO defaults;
    for (float ImGuiIO::*number : kIoNumbers)
        if (!std::isfinite(io.*number))
            io.*number = defaults.*number;
    // A font scale far above any screen's makes every radius of a glyph
    // or check mark one the segment table cannot take.
    if (!usableFontScale(io.FontGlobalScale))
        io.FontGlobalScale = defaults.FontGlobalScale;
    if (!std::isfinite(io.DisplayFramebufferScale.x) || !std::isfinite(io.DisplayFramebufferScale.y))
        io.DisplayFramebufferScale = defaults.DisplayFramebufferScale;
    if (!(io.DeltaTime > 0.0f) || !std::isfinite(io.DeltaTime))
        io.DeltaTime = 1.0f / 60.0f;
    if (!(io.DisplaySize.x >= 0.0f) || !(io.DisplaySize.y >= 0.0f) || !std::isfinite(io.DisplaySize.x) ||
        !std::isfinite(io.DisplaySize.y))
        io.DisplaySize = ImVec2(0, 0);
    // Keyboard navigation needs the space key mapped (a context a script
    // made has no key map); without it the flag does nothing, as the library
    // does for a flag its backend cannot serve.
    if ((io.ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard) && io.KeyMap[ImGuiKey_Space] == -1)
        io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableKeyboard;
}

}  // namespace

bool usableStyleNumber(float value) { return std::fabs(value) <= 1.0e6f; }
bool usableFontScale(float value) { return value > 0.0f && value <= 100.0f; }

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
    keepIoUsable(io);
    keepStyleUsable(ImGui::GetStyle());
    loadSettingsBeforeFirstFrame();
}

}  // namespace engine::imgui
