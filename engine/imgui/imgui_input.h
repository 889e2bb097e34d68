#pragma once
// SDL input for the current Dear ImGui context: mouse position, buttons and
// wheel, keys with their modifiers, and typed text, written into the
// context's IO; the clipboard through SDL. Keys, text, buttons and motions
// wait in one queue in the order they came, and each frame started takes
// from it what the library applies in that order (imgui_input_queue.h): a
// press and its release within one frame still reach ImGui as a click or a
// key tap, the press in the next frame and the release in the one after;
// every press of a key is seen, each in a frame of its own with a frame up
// between, however many came between two frames; text typed around an edit
// key or a click keeps its place among them. A key the library sees held
// only because its release waits in the queue makes no repeat: the library
// counts repeats by how long it sees a key down, and a key rolled into the
// next one (let go just after the next was pressed) would otherwise type
// its repeat on a slow frame. A key still held repeats at the library's
// delay and rate. What is typed after Tab, Shift+Tab or a script's
// SetKeyboardFocusHere waits for the field the focus moves to: the library
// moves the focus in the frame after the move was asked for, and the field
// reached takes text only from the frame after that. The wheel is taken at
// once.
// The pointer's place is followed also while the context is given no input,
// so that a screen that draws again starts from it. Main thread only.
#include <SDL2/SDL.h>

#include <cstdint>

#include "engine/imgui/imgui_input_queue.h"

struct ImGuiIO;

namespace engine::imgui {

class ImGuiInput {
public:
    // The key map, the clipboard and the platform name of a new context.
    static void configure(ImGuiIO& io);

    // Feeds the event to the current context; true when it is input that
    // ImGui takes (mouse, wheel, keys, text), false for every other event
    // and when there is no context.
    bool process(const SDL_Event& event);
    // Only the pointer's place of a mouse event, for a context that gets no
    // input now.
    void followPointer(const SDL_Event& event);
    // Before the first frame after frames the context did not draw: nothing
    // of before is pending (no button held or latched, no wheel, no key
    // down, no text queued, no item held: not even a text field being
    // edited), and the pointer is where it is now.
    void resume(ImGuiIO& io);
    // Before a frame: the display size, the time step in seconds (never
    // below 0.1 ms: the library refuses 0), and what the frame takes from the
    // queue: the pointer, the mouse buttons, the keys, the modifiers and the
    // text.
    void newFrame(ImGuiIO& io, float width, float height, double step);
    // After NewFrame, which adds the step to the time each key is seen
    // down: a key held only by the queue is seen down no longer than it
    // was really down, and never up to the repeat delay (but above 0, which
    // is a press).
    void holdBackRepeats(ImGuiIO& io) const;
    // The seconds since the last call, by the performance counter; 1/60 at
    // the first.
    double measureStep();

    // Where the last mouse event put the pointer, in display points; far
    // off before the first.
    float pointerX() const;
    float pointerY() const;

    // What the events are measured in (the window's size) against the
    // display (the drawable size): mouse positions are scaled by the ratio.
    void setPointScale(float x, float y) {
        _scaleX = x;
        _scaleY = y;
    }

    // The slots of the library's key array.
    static constexpr int kKeySlots = InputQueue::kKeySlots;

private:
    // The pointer's last place in the window's points; none before the first.
    bool _pointerKnown = false;
    float _pointerX = 0;
    float _pointerY = 0;
    void pushKey(const SDL_KeyboardEvent& key);
    // Notes an event the queue refused.
    void keep(bool kept);
    InputQueue _queue;
    bool _dropping = false;
    uint64_t _lastCounter = 0;
    float _scaleX = 1;
    float _scaleY = 1;
};

}  // namespace engine::imgui
