#include "engine/imgui/imgui_input.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>

#include "engine/imgui/imgui_keys.h"

namespace engine::imgui {
namespace {

const char* clipboardText(void*) {
    // SDL hands out a copy that the caller frees; ImGui keeps the pointer
    // until the next call, so the last copy is kept here.
    static char* last = nullptr;
    if (last)
        SDL_free(last);
    last = SDL_GetClipboardText();
    return last;
}

void setClipboardText(void*, const char* text) { SDL_SetClipboardText(text); }

int buttonIndex(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        case SDL_BUTTON_X1: return 3;
        case SDL_BUTTON_X2: return 4;
        default: return -1;
    }
}

int modifierIndex(const char* name) { return keyIndex(keyCode(name)); }

// The modifiers' key slots, looked up by name once rather than at every
// event and frame.
struct ModifierSlots {
    int ctrl, shift, alt, super;
};

const ModifierSlots& modifierSlots() {
    static const ModifierSlots slots{modifierIndex("ModCtrl"), modifierIndex("ModShift"), modifierIndex("ModAlt"),
                                     modifierIndex("ModSuper")};
    return slots;
}

}  // namespace

static_assert(sizeof(ImGuiIO::KeysDown) / sizeof(ImGuiIO::KeysDown[0]) == ImGuiInput::kKeySlots);

void ImGuiInput::setKey(int index, bool down) {
    if (index < 0 || index >= kKeySlots)
        return;
    KeyState& key = _keys[index];
    // A key held down repeats its down event; only the first is a press.
    if (down && !key.held)
        ++key.pressesDue;
    key.held = down;
}

void ImGuiInput::setModifiers(Uint16 mods) {
    const ModifierSlots& slots = modifierSlots();
    setKey(slots.ctrl, (mods & KMOD_CTRL) != 0);
    setKey(slots.shift, (mods & KMOD_SHIFT) != 0);
    setKey(slots.alt, (mods & KMOD_ALT) != 0);
    setKey(slots.super, (mods & KMOD_GUI) != 0);
}

void ImGuiInput::configure(ImGuiIO& io) {
    const struct {
        ImGuiKey key;
        const char* name;
    } map[] = {{ImGuiKey_Tab, "Tab"},         {ImGuiKey_LeftArrow, "LeftArrow"}, {ImGuiKey_RightArrow, "RightArrow"},
               {ImGuiKey_UpArrow, "UpArrow"}, {ImGuiKey_DownArrow, "DownArrow"}, {ImGuiKey_PageUp, "PageUp"},
               {ImGuiKey_PageDown, "PageDown"}, {ImGuiKey_Home, "Home"},         {ImGuiKey_End, "End"},
               {ImGuiKey_Insert, "Insert"},   {ImGuiKey_Delete, "Delete"},       {ImGuiKey_Backspace, "Backspace"},
               {ImGuiKey_Space, "Space"},     {ImGuiKey_Enter, "Enter"},         {ImGuiKey_Escape, "Escape"},
               {ImGuiKey_KeyPadEnter, "KeypadEnter"}, {ImGuiKey_A, "A"}, {ImGuiKey_C, "C"}, {ImGuiKey_V, "V"},
               {ImGuiKey_X, "X"}, {ImGuiKey_Y, "Y"}, {ImGuiKey_Z, "Z"}};
    for (const auto& entry : map)
        io.KeyMap[entry.key] = keyIndex(keyCode(entry.name));
    io.GetClipboardTextFn = &clipboardText;
    io.SetClipboardTextFn = &setClipboardText;
    io.BackendPlatformName = "terminal_sdl";
    io.BackendRendererName = "terminal_renderer";
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
}

void ImGuiInput::followPointer(const SDL_Event& event) {
    if (event.type == SDL_MOUSEMOTION) {
        _pointerX = float(event.motion.x);
        _pointerY = float(event.motion.y);
        _pointerKnown = true;
    } else if (event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
        _pointerX = float(event.button.x);
        _pointerY = float(event.button.y);
        _pointerKnown = true;
    }
}

bool ImGuiInput::process(const SDL_Event& event) {
    if (!ImGui::GetCurrentContext())
        return false;
    ImGuiIO& io = ImGui::GetIO();
    followPointer(event);
    switch (event.type) {
        case SDL_MOUSEMOTION:
            io.MousePos = ImVec2(_pointerX * _scaleX, _pointerY * _scaleY);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const int index = buttonIndex(event.button.button);
            io.MousePos = ImVec2(_pointerX * _scaleX, _pointerY * _scaleY);
            if (index >= 0) {
                const bool down = event.type == SDL_MOUSEBUTTONDOWN;
                _held[index] = down;
                if (down)
                    _pressed[index] = true;
            }
            return true;
        }
        case SDL_MOUSEWHEEL:
            io.MouseWheelH += event.wheel.x > 0 ? 1.0f : event.wheel.x < 0 ? -1.0f : 0.0f;
            io.MouseWheel += event.wheel.y > 0 ? 1.0f : event.wheel.y < 0 ? -1.0f : 0.0f;
            return true;
        case SDL_TEXTINPUT:
            io.AddInputCharactersUTF8(event.text.text);
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            setKey(keyIndex(keyOfScancode(event.key.keysym.scancode)), event.type == SDL_KEYDOWN);
            setModifiers(event.key.keysym.mod);
            return true;
        default:
            return false;
    }
}

void ImGuiInput::resume(ImGuiIO& io) {
    std::fill(std::begin(_held), std::end(_held), false);
    std::fill(std::begin(_pressed), std::end(_pressed), false);
    std::fill(std::begin(_keys), std::end(_keys), KeyState{});
    // A duration below 0 is a button or key that was not down in the frame
    // before: the library then sees neither a press nor a release.
    std::fill(std::begin(io.MouseDown), std::end(io.MouseDown), false);
    std::fill(std::begin(io.MouseDownDuration), std::end(io.MouseDownDuration), -1.0f);
    std::fill(std::begin(io.KeysDown), std::end(io.KeysDown), false);
    std::fill(std::begin(io.KeysDownDuration), std::end(io.KeysDownDuration), -1.0f);
    io.KeyCtrl = io.KeyShift = io.KeyAlt = io.KeySuper = false;
    io.MouseWheel = io.MouseWheelH = 0.0f;
    io.ClearInputCharacters();
    io.MousePos = _pointerKnown ? ImVec2(_pointerX * _scaleX, _pointerY * _scaleY) : ImVec2(-FLT_MAX, -FLT_MAX);
    // An item held by a press of before (a button, a slider, a window being
    // moved, a text field being edited) is let go: a button would take the
    // release it never saw, or none, as its own and press at the opening.
    ImGuiContext& g = *ImGui::GetCurrentContext();
    ImGui::ClearActiveID();
    g.MovingWindow = nullptr;
}

void ImGuiInput::newFrame(ImGuiIO& io, float width, float height) {
    io.DisplaySize = ImVec2(width > 0 ? width : 0, height > 0 ? height : 0);
    const uint64_t now = SDL_GetPerformanceCounter();
    const double frequency = double(SDL_GetPerformanceFrequency());
    double step = _lastCounter && frequency > 0 ? double(now - _lastCounter) / frequency : 1.0 / 60.0;
    if (step < 1e-4)
        step = 1e-4;
    io.DeltaTime = float(step);
    _lastCounter = now;
    for (int i = 0; i < 5; ++i) {
        io.MouseDown[i] = _held[i] || _pressed[i];
        _pressed[i] = false;
    }
    for (int i = 0; i < kKeySlots; ++i) {
        KeyState& key = _keys[i];
        if (key.pressesDue > 0 && !key.shown) {
            key.shown = true;
            --key.pressesDue;
        } else {
            // A press still due after one shown: the frame between shows
            // its release, so that the library sees each press anew.
            key.shown = key.pressesDue == 0 && key.held;
        }
        io.KeysDown[i] = key.shown;
    }
    const ModifierSlots& slots = modifierSlots();
    const auto down = [&io](int slot) { return slot >= 0 && slot < kKeySlots && io.KeysDown[slot]; };
    io.KeyCtrl = down(slots.ctrl);
    io.KeyShift = down(slots.shift);
    io.KeyAlt = down(slots.alt);
    io.KeySuper = down(slots.super);
}

}  // namespace engine::imgui
