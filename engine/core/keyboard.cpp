#include "engine/core/keyboard.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace engine::keyboard {
namespace {

constexpr int kSnapshotKeys = 256;

std::array<std::uint8_t, kSnapshotKeys> gSnapshot{};
int gUsers = 0;
StateSource gSource = nullptr;

// The live state and how many of its entries may be read (at most 256).
const std::uint8_t* liveState(int& usable) {
    int length = 0;
    const std::uint8_t* state = gSource ? gSource(&length) : SDL_GetKeyboardState(&length);
    usable = state ? std::clamp(length, 0, kSnapshotKeys) : 0;
    return state;
}

}  // namespace

void setStateSource(StateSource source) { gSource = source; }

void enable() {
    if (gUsers == 0)
        gSnapshot.fill(0);
    ++gUsers;
}

void disable() {
    // An unmatched disable must not leave the count negative, or a later
    // enable would neither clear the copy nor start copying.
    if (gUsers > 0)
        --gUsers;
}

void update() {
    if (gUsers <= 0)
        return;
    int usable = 0;
    const std::uint8_t* state = liveState(usable);
    if (usable > 0)
        std::memcpy(gSnapshot.data(), state, static_cast<size_t>(usable));
}

bool isPressed(int scancode) {
    int usable = 0;
    const std::uint8_t* state = liveState(usable);
    return scancode >= 0 && scancode < usable && state[scancode] != 0;
}

bool wasPressed(int scancode) {
    int usable = 0;
    const std::uint8_t* state = liveState(usable);
    if (scancode < 0 || scancode >= usable)
        return false;
    return state[scancode] != 0 && gSnapshot[scancode] == 0;
}

bool wasReleased(int scancode) {
    int usable = 0;
    const std::uint8_t* state = liveState(usable);
    if (scancode < 0 || scancode >= usable)
        return false;
    return state[scancode] == 0 && gSnapshot[scancode] != 0;
}

}  // namespace engine::keyboard
