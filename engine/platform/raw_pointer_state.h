#pragma once
// The raw pointer record: mouse buttons, mouse position and live touches as
// SDL reported them, before any calibration or engine processing. Scripts
// read it directly. Main thread only.
#include <SDL2/SDL.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace engine::platform {

struct RawTouch {
    float x = 0.0f;
    float y = 0.0f;
    float pressure = 0.0f;
    bool down = false;
};

struct RawPointerState {
    // Touches beyond this many are not recorded.
    static constexpr size_t kMaxTouches = 50;

    // Indexed by SDL button number.
    std::vector<bool> mouseButtons;
    int32_t mouseX = 0;
    int32_t mouseY = 0;
    // Keyed by (touch device id, finger id); x and y are SDL's fractions.
    std::map<std::pair<int64_t, int64_t>, RawTouch> touches;

    // Takes in one SDL event; events other than mouse and finger events change nothing.
    void update(const SDL_Event& event);
};

const RawPointerState& getRawPointerState();
// The record the event handler updates.
RawPointerState& rawPointerStateForUpdate();

}  // namespace engine::platform
