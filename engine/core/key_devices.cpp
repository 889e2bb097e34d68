/*
 * Routes key queries and lamp requests to the keyboard or to two replaceable device slots. The
 * setters fill or empty a slot, and each later call reads it afresh, so devices may come and go
 * between calls.
 */
#include "engine/core/key_devices.h"

#include <utility>

#include "engine/core/keyboard.h"

namespace engine::key_devices {
namespace {

// Codes from here up belong to the cabinet devices.
constexpr int kFirstDeviceCode = 512;

std::shared_ptr<CabinetKeys>& panel() {
    static std::shared_ptr<CabinetKeys> device;
    return device;
}
std::shared_ptr<CabinetKeys>& board() {
    static std::shared_ptr<CabinetKeys> device;
    return device;
}

}  // namespace

void setUsbKeyPanel(std::shared_ptr<CabinetKeys> device) { panel() = std::move(device); }
void setGameBoard(std::shared_ptr<CabinetKeys> device) { board() = std::move(device); }

bool keyIsPressed(int code) {
    // 511 and negative codes also end here and read as not held.
    if (code < kFirstDeviceCode)
        return keyboard::isPressed(code);
    // Copies: a device callback may disconnect itself.
    if (auto device = panel(); device && device->keyIsPressed(code))
        return true;
    // Reached also when a connected panel answered false.
    if (auto device = board())
        return device->keyIsPressed(code);
    return false;
}

void keyLampOn(int code, uint16_t blinkRate, uint32_t blinkMask) {
    if (auto device = panel())
        device->keyLampOn(code, blinkRate, blinkMask);
    if (auto device = board())
        device->keyLampOn(code, blinkRate, blinkMask);
}

}  // namespace engine::key_devices
