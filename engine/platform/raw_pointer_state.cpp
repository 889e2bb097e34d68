#include "engine/platform/raw_pointer_state.h"

namespace engine::platform {
namespace {

RawPointerState rawState;

void updateButton(RawPointerState& state, const SDL_MouseButtonEvent& button, bool down) {
    state.mouseX = button.x;
    state.mouseY = button.y;
    const size_t index = button.button;
    if (state.mouseButtons.size() < index + 1)
        state.mouseButtons.resize(index + 1, false);
    state.mouseButtons[index] = down;
}

void updateFinger(RawPointerState& state, const SDL_TouchFingerEvent& finger, Uint32 type) {
    const auto key = std::make_pair(int64_t(finger.touchId), int64_t(finger.fingerId));
    auto it = state.touches.find(key);
    if (it == state.touches.end()) {
        // A full map takes no new touches; releases of recorded ones still
        // apply below, or a finger lifted while the map is full would stay
        // down in the record for ever and the map could never drain.
        if (state.touches.size() >= RawPointerState::kMaxTouches || type == SDL_FINGERUP)
            return;
        it = state.touches.emplace(key, RawTouch{}).first;
    }
    RawTouch& touch = it->second;
    touch.x = finger.x;
    touch.y = finger.y;
    touch.pressure = finger.pressure;
    if (type == SDL_FINGERDOWN)
        touch.down = true;
    else if (type == SDL_FINGERUP)
        touch.down = false;
    if (!touch.down)
        state.touches.erase(it);
}

}  // namespace

void RawPointerState::update(const SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEMOTION:
            mouseX = event.motion.x;
            mouseY = event.motion.y;
            break;
        case SDL_MOUSEBUTTONDOWN:
            updateButton(*this, event.button, true);
            break;
        case SDL_MOUSEBUTTONUP:
            updateButton(*this, event.button, false);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
            updateFinger(*this, event.tfinger, event.type);
            break;
        default:
            break;
    }
}

const RawPointerState& getRawPointerState() { return rawState; }
RawPointerState& rawPointerStateForUpdate() { return rawState; }

}  // namespace engine::platform
