#pragma once
// The process's one USB key panel, made by the devices service's start when
// the parameter `keyboard_usb` is true and connected to the key API
// (oxy.keyIsPressed, oxy.keyLampOn) as the cabinet's USB panel; released by
// the service's release. Main thread only.
#include <memory>

#include "devices/keypanel/usb_key_thread.h"

namespace devices {

// Null unless the panel is enabled.
std::shared_ptr<UsbKeyThread> globalUsbKeyThread();
// A panel made earlier is released first (its worker stopped). Null `panel`:
// a panel over libusb.
void createGlobalUsbKeyThread(std::shared_ptr<UsbKeyThread> panel = nullptr);
void releaseGlobalUsbKeyThread();

}  // namespace devices
