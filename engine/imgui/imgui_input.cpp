#include "engine/imgui/imgui_input.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <string>

#include "engine/core/log.h"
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

// The longest the library is to see a key down that the queue holds: the
// time it was really down, but a millisecond short of the repeat delay (the
// library counts a repeat once that is reached), and at least a millisecond
// (0 is a press).
float heldBackLimit(const ImGuiIO& io, uint32_t millisecondsDown) {
    constexpr float kMillisecond = 0.001f;
    return std::max(std::min(float(millisecondsDown) * kMillisecond, io.KeyRepeatDelay - kMillisecond), kMillisecond);
}

// Whether the coming NewFrame moves the keyboard focus: a move by tabbing
// (Tab, Shift+Tab, or a script's SetKeyboardFocusHere) asked for in the
// frame before, which NewFrame carries out; the field left then lets go of
// the keyboard, and the field reached is active from this frame on but takes
// text only from the next.
InputQueue::Focus focusBeforeNewFrame() {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    const bool moving = (g.NavMoveSubmitted && (g.NavMoveFlags & ImGuiNavMoveFlags_Tabbing)) || g.NavNextActivateId != 0;
    return moving ? InputQueue::Focus::moving : InputQueue::Focus::settled;
}

}  // namespace

static_assert(sizeof(ImGuiIO::KeysDown) / sizeof(ImGuiIO::KeysDown[0]) == ImGuiInput::kKeySlots);

void ImGuiInput::pushKey(const SDL_KeyboardEvent& key) {
    const ModifierSlots& slots = modifierSlots();
    const int tab = keyIndex(keyCode("Tab"));
    const int index = keyIndex(keyOfScancode(key.keysym.scancode));
    const Uint16 mods = key.keysym.mod;
    // The modifiers, and Tab (a field that takes tabs types it before the
    // frame's text), are read before the frame's text.
    InputQueue::KeyEvent event;
    event.add(index, key.type == SDL_KEYDOWN, index == tab, index == tab);
    event.add(slots.ctrl, (mods & KMOD_CTRL) != 0, true);
    event.add(slots.shift, (mods & KMOD_SHIFT) != 0, true);
    event.add(slots.alt, (mods & KMOD_ALT) != 0, true);
    event.add(slots.super, (mods & KMOD_GUI) != 0, true);
    event.milliseconds = key.timestamp;
    keep(_queue.pushKeys(event));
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

float ImGuiInput::pointerX() const { return _pointerKnown ? _pointerX * _scaleX : -FLT_MAX; }
float ImGuiInput::pointerY() const { return _pointerKnown ? _pointerY * _scaleY : -FLT_MAX; }

bool ImGuiInput::process(const SDL_Event& event) {
    if (!ImGui::GetCurrentContext())
        return false;
    ImGuiIO& io = ImGui::GetIO();
    followPointer(event);
    switch (event.type) {
        case SDL_MOUSEMOTION:
            keep(_queue.pushMotion(pointerX(), pointerY()));
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            keep(_queue.pushButton(buttonIndex(event.button.button), event.type == SDL_MOUSEBUTTONDOWN, pointerX(),
                                   pointerY()));
            return true;
        case SDL_MOUSEWHEEL:
            io.MouseWheelH += event.wheel.x > 0 ? 1.0f : event.wheel.x < 0 ? -1.0f : 0.0f;
            io.MouseWheel += event.wheel.y > 0 ? 1.0f : event.wheel.y < 0 ? -1.0f : 0.0f;
            return true;
        case SDL_TEXTINPUT:
            keep(_queue.pushText(std::string(event.text.text, strnlen(event.text.text, sizeof event.text.text))));
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            pushKey(event.key);
            return true;
        default:
            return false;
    }
}

void ImGuiInput::keep(bool kept) {
    // A full queue means events come far faster than frames take them, for
    // long: said once until the queue has room again.
    if (kept)
        return;
    if (!_dropping)
        log::warning("imgui: input comes faster than the service screen's frames take it; events are dropped");
    _dropping = true;
}

void ImGuiInput::resume(ImGuiIO& io) {
    _queue.reset(_pointerKnown, pointerX(), pointerY());
    // A duration below 0 is a button or key that was not down in the frame
    // before: the library then sees neither a press nor a release.
    std::fill(std::begin(io.MouseDown), std::end(io.MouseDown), false);
    std::fill(std::begin(io.MouseDownDuration), std::end(io.MouseDownDuration), -1.0f);
    std::fill(std::begin(io.KeysDown), std::end(io.KeysDown), false);
    std::fill(std::begin(io.KeysDownDuration), std::end(io.KeysDownDuration), -1.0f);
    io.KeyCtrl = io.KeyShift = io.KeyAlt = io.KeySuper = false;
    io.MouseWheel = io.MouseWheelH = 0.0f;
    io.ClearInputCharacters();
    io.MousePos = ImVec2(pointerX(), pointerY());
    // An item held by a press of before (a button, a slider, a window being
    // moved, a text field being edited) is let go: a button would take the
    // release it never saw, or none, as its own and press at the opening.
    ImGuiContext& g = *ImGui::GetCurrentContext();
    ImGui::ClearActiveID();
    g.MovingWindow = nullptr;
}

double ImGuiInput::measureStep() {
    const uint64_t now = SDL_GetPerformanceCounter();
    const double frequency = double(SDL_GetPerformanceFrequency());
    const double step = _lastCounter && frequency > 0 ? double(now - _lastCounter) / frequency : 1.0 / 60.0;
    _lastCounter = now;
    return step;
}

void ImGuiInput::newFrame(ImGuiIO& io, float width, float height, double step) {
    io.DisplaySize = ImVec2(width > 0 ? width : 0, height > 0 ? height : 0);
    io.DeltaTime = float(step > 1e-4 ? step : 1e-4);
    const InputQueue::Frame& frame = _queue.takeFrame(focusBeforeNewFrame());
    if (_queue.pending() < InputQueue::kEntriesKept)
        _dropping = false;
    std::copy(frame.keys.begin(), frame.keys.end(), std::begin(io.KeysDown));
    // NewFrame reads keys itself once it has added the step (Tab, which moves
    // the focus): a key the queue holds is brought back first as far as a
    // step allows, and holdBackRepeats brings it the rest of the way.
    for (int slot = 0; slot < kKeySlots; ++slot)
        if (frame.releaseWaits[size_t(slot)] && io.KeysDownDuration[slot] >= 0.0f)
            io.KeysDownDuration[slot] = std::min(
                io.KeysDownDuration[slot],
                std::max(heldBackLimit(io, frame.millisecondsDown[size_t(slot)]) - io.DeltaTime, 0.0f));
    std::copy(frame.buttons.begin(), frame.buttons.end(), std::begin(io.MouseDown));
    io.MousePos = frame.pointerKnown ? ImVec2(frame.x, frame.y) : ImVec2(-FLT_MAX, -FLT_MAX);
    if (!frame.text.empty())
        io.AddInputCharactersUTF8(frame.text.c_str());
    const ModifierSlots& slots = modifierSlots();
    const auto down = [&io](int slot) { return slot >= 0 && slot < kKeySlots && io.KeysDown[slot]; };
    io.KeyCtrl = down(slots.ctrl);
    io.KeyShift = down(slots.shift);
    io.KeyAlt = down(slots.alt);
    io.KeySuper = down(slots.super);
}

void ImGuiInput::holdBackRepeats(ImGuiIO& io) const {
    const InputQueue::Frame& frame = _queue.lastFrame();
    // A key pressed in this frame (seen down for 0) keeps its press.
    for (int slot = 0; slot < kKeySlots; ++slot)
        if (frame.releaseWaits[size_t(slot)] && io.KeysDownDuration[slot] > 0.0f)
            io.KeysDownDuration[slot] =
                std::min(io.KeysDownDuration[slot], heldBackLimit(io, frame.millisecondsDown[size_t(slot)]));
}

}  // namespace engine::imgui
