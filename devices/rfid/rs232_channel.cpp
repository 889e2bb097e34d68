#include "devices/rfid/rs232_channel.h"

#include <chrono>

namespace devices {
namespace {

// How often a read that can be stopped looks at the port.
constexpr auto kPollStep = std::chrono::milliseconds(2);

bool usable(uint32_t status) {
    return status == SERIAL_OK || status == SERIAL_TIMEOUT_ERROR || status == SERIAL_PARITY_ERROR;
}

}  // namespace

bool rs232PortWrite(void* context, const uint8_t* bytes, size_t count, size_t* written) {
    auto* port = static_cast<rs232_t*>(context);
    size_t sent = 0;
    if (serial_write(port->port, bytes, count, &sent) != SERIAL_OK || sent != count)
        return false;
    *written = count;
    return true;
}

bool rs232PortRead(void* context, uint8_t* buffer, size_t count, size_t* received, int32_t timeoutMs) {
    auto* port = static_cast<rs232_t*>(context);
    if (timeoutMs == -1)
        timeoutMs = port->timeoutMs;
    if (!port->stopping) {
        size_t got = 0;
        const serial_status_t status = serial_read(port->port, buffer, count, &got, timeoutMs);
        if (!usable(status))
            return false;
        port->parityError = status == SERIAL_PARITY_ERROR;
        *received = got;
        return true;
    }
    // A worker that may be asked to stop polls instead of sleeping in the
    // terminal's wait, so that its stop is seen within a few milliseconds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    size_t stored = 0;
    bool parity = false;
    for (;;) {
        size_t got = 0;
        const serial_status_t status = serial_read(port->port, buffer + stored, count - stored, &got, 0);
        if (!usable(status))
            return false;
        parity = parity || status == SERIAL_PARITY_ERROR;
        stored += got;
        if (stored == count || std::chrono::steady_clock::now() >= end)
            break;
        if (!port->stopping->pauseFor(kPollStep))
            return false;
    }
    port->parityError = parity;
    *received = stored;
    return true;
}

}  // namespace devices
