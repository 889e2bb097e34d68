/*
 * Splits received items into frames, closing the open one at each boundary and never returning an
 * empty one.
 */
#include "sas/line/usb_sas_frames.h"

namespace sas {
namespace {

constexpr uint8_t kPauseMs = 10;

}  // namespace

std::vector<UsbSasFrame> collectUsbSasFrames(UsbSasModule& line, uint8_t timeoutMs) {
    std::vector<UsbSasFrame> frames;
    UsbSasFrame frame;
    const auto close = [&] {
        if (!frame.data.empty()) {
            frames.push_back(std::move(frame));
            // A moved-from string has no guaranteed content, so the frame is reset before reuse.
            frame = {};
        }
    };
    uint8_t wait = timeoutMs;
    for (;;) {
        const UsbSasReceived item = line.recv(wait);
        // Zero is sticky: after a control 1 or 4, or with timeoutMs 0, no later recv waits; 200
        // becomes 10 after the first item.
        if (wait > 0)
            wait = kPauseMs;
        switch (item.kind) {
            case UsbSasReceivedKind::Nothing: close(); return frames;
            case UsbSasReceivedKind::Data:
                if (item.wake)
                    close();
                frame.wake = item.wake;
                frame.data.push_back(static_cast<char>(item.value));
                break;
            case UsbSasReceivedKind::Control1:
            case UsbSasReceivedKind::Control4:
                close();
                wait = 0;
                break;
            default: break;
        }
    }
}

}  // namespace sas
