#include "engine/imgui/imgui_pointer_share.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace engine::imgui {
namespace {

// Whether ImGui holds the pointer everywhere, as it tells the application
// through WantCaptureMouse: a script's request decides; else an open popup
// does (outside a popup, a press closes it and reaches nothing behind).
// A press the screen took is followed on its own (PointerShare's buttons).
bool holdsPointer(const ImGuiContext& g) {
    if (g.WantCaptureMouseNextFrame != -1)
        return g.WantCaptureMouseNextFrame != 0;
    return g.OpenPopupStack.Size > 0;
}

constexpr size_t kFingersKept = 32;

uint32_t buttonBit(Uint8 button) { return button >= 1 && button <= 32 ? 1u << (button - 1) : 0; }

}  // namespace

void PointerShare::takeFrame(const ImGuiContext& g) {
    _areas.clear();
    const ImVec2 touch = g.Style.TouchExtraPadding;
    const ImVec2 grip = g.IO.ConfigWindowsResizeFromEdges ? g.WindowsHoverPadding : touch;
    for (const ImGuiWindow* window : g.Windows) {
        if (!window->Active || window->Hidden || (window->Flags & ImGuiWindowFlags_NoMouseInputs))
            continue;
        const bool fixed = window->Flags & (ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_NoResize |
                                            ImGuiWindowFlags_AlwaysAutoResize);
        const ImVec2 margin = fixed ? touch : grip;
        const ImRect& r = window->OuterRectClipped;
        if (r.Min.x >= r.Max.x || r.Min.y >= r.Max.y)
            continue;  // clipped away
        _areas.push_back({r.Min.x - margin.x, r.Min.y - margin.y, r.Max.x + margin.x, r.Max.y + margin.y});
    }
    _holds = holdsPointer(g);
}

void PointerShare::clear() {
    _areas.clear();
    _holds = false;
    _gameButtons = 0;
    _screenButtons = 0;
    _fingers.clear();
}

bool PointerShare::claims(float x, float y) const {
    if (_holds)
        return true;
    return std::any_of(_areas.begin(), _areas.end(),
                       [&](const Area& a) { return x >= a.left && x < a.right && y >= a.top && y < a.bottom; });
}

bool PointerShare::takesMouse(const SDL_Event& event, float x, float y) {
    const uint32_t bit = event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP
                             ? buttonBit(event.button.button)
                             : 0;
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN: {
            const bool screens = claims(x, y);
            (screens ? _screenButtons : _gameButtons) |= bit;
            return screens;
        }
        case SDL_MOUSEBUTTONUP: {
            const bool game = _gameButtons & bit;
            const bool screens = _screenButtons & bit;
            _gameButtons &= ~bit;
            _screenButtons &= ~bit;
            return game ? false : screens || claims(x, y);
        }
        default:  // a motion or the wheel, with the buttons down
            if (_gameButtons)
                return false;
            return _screenButtons || claims(x, y);
    }
}

bool PointerShare::takesFinger(const SDL_TouchFingerEvent& finger, Uint32 type, float x, float y) {
    const auto pressed = std::find_if(_fingers.begin(), _fingers.end(),
                                      [&](const Finger& f) { return f.id == finger.fingerId; });
    if (pressed != _fingers.end()) {
        const bool screens = pressed->screens;
        if (type == SDL_FINGERUP)
            _fingers.erase(pressed);
        return screens;
    }
    const bool screens = claims(x, y);
    if (type == SDL_FINGERDOWN) {
        // A finger whose release never came is forgotten after a while.
        if (_fingers.size() >= kFingersKept)
            _fingers.erase(_fingers.begin());
        _fingers.push_back({finger.fingerId, screens});
    }
    return screens;
}

}  // namespace engine::imgui
