#pragma once
// Which pointer events (mouse and fingers) the service screen keeps from the
// game. An event is decided by its own position against the windows the
// screen drew in its last frame, not by what ImGui hovered then: a press
// that arrives with its own motion, as every touch on a touch screen does,
// lands on a window the pointer never rested on.
//
// - A press over a window is the screen's alone (a window is its rectangle
//   with the margin by which the library counts the pointer as on it: the
//   touch padding, or the resize grip's for a window resized from its
//   edges; one without mouse input lets the pointer through).
// - A press elsewhere is the game's, unless ImGui holds the pointer
//   everywhere: a popup is open, or a script asked (CaptureMouseFromApp).
// - The release, and every motion while a button is down, follow the press:
//   a drag the game began stays the game's, over the screen's windows too,
//   so that no game actor is left pressed, and one the screen began stays
//   the screen's. With no button down, a motion, the wheel or a release
//   goes as a press would at its place.
//
// A finger is decided as a mouse button is; ImGui itself reads the mouse
// events SDL makes of the touch. Main thread only.
#include <SDL2/SDL.h>

#include <cstdint>
#include <vector>

struct ImGuiContext;

namespace engine::imgui {

class PointerShare {
public:
    // After a frame of the context: its windows and what it holds.
    void takeFrame(const ImGuiContext& context);
    // No frame drawn: nothing is the screen's.
    void clear();

    // Whether the mouse event, at (x, y) in display points (the wheel at the
    // pointer's last place), is the screen's alone.
    bool takesMouse(const SDL_Event& event, float x, float y);
    // The same for a finger at (x, y) in display points.
    bool takesFinger(const SDL_TouchFingerEvent& finger, Uint32 type, float x, float y);

private:
    struct Area {
        float left, top, right, bottom;
    };
    // A finger down, and whose press it was.
    struct Finger {
        SDL_FingerID id;
        bool screens;
    };
    // Whether a press at the place would be the screen's.
    bool claims(float x, float y) const;

    std::vector<Area> _areas;
    bool _holds = false;
    // Bit b - 1 for SDL button b down, by whose press it was.
    uint32_t _gameButtons = 0;
    uint32_t _screenButtons = 0;
    std::vector<Finger> _fingers;
};

}  // namespace engine::imgui
