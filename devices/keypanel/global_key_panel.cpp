/*
 * Holds the one panel in a function's static and keeps the key API's pointer in step with it.
 */
#include "devices/keypanel/global_key_panel.h"

#include "engine/core/key_devices.h"

namespace devices {
namespace {

std::shared_ptr<UsbKeyThread>& held() {
    static std::shared_ptr<UsbKeyThread> panel;
    return panel;
}

}  // namespace

std::shared_ptr<UsbKeyThread> globalUsbKeyThread() { return held(); }

void createGlobalUsbKeyThread(std::shared_ptr<UsbKeyThread> panel) {
    // The old panel goes before the default one is built, so two workers don't compete for one
    // device.
    releaseGlobalUsbKeyThread();
    held() = panel ? std::move(panel) : std::make_shared<UsbKeyThread>();
    engine::key_devices::setUsbKeyPanel(held());
}

void releaseGlobalUsbKeyThread() {
    if (!held())
        return;
    engine::key_devices::setUsbKeyPanel(nullptr);
    held().reset();
}

}  // namespace devices
