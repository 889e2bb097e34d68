#pragma once
// Received SAS characters grouped into frames. A character with the wake-up
// bit begins a frame, and so does the first one after a control 1 or 4; a
// pause of 10 ms in the line ends the last frame and the collection.
#include <cstdint>
#include <string>
#include <vector>

#include "sas/line/usb_sas_module.h"

namespace sas {

struct UsbSasFrame {
    // The characters as raw bytes, in line order.
    std::string data;
    // The wake-up bit of the frame's last character: true only for a frame of
    // one wake-up character (a general poll).
    bool wake = false;

    friend bool operator==(const UsbSasFrame&, const UsbSasFrame&) = default;
};

// Waits up to `timeoutMs` for the first item and up to 10 ms for each further
// one (a time-out of 0 only drains what is queued); after a control 1 or 4
// only what is already queued is taken.
std::vector<UsbSasFrame> collectUsbSasFrames(UsbSasModule& line, uint8_t timeoutMs);

}  // namespace sas
