#pragma once
// A serial port held by one worker for one connection: the port record, the
// worker's claim on the device name, and the default read time-out; and
// rs232_error, the failure of a port operation, "rs232:" followed by the
// layer's status text.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "devices/serial/serial_port.h"
#include "devices/serial/serial_port_lock.h"
#include "engine/core/stop_flag.h"

namespace devices {

class rs232_error : public std::runtime_error {
public:
    explicit rs232_error(uint32_t status);
    uint32_t code;
};

// Throws rs232_error unless the status is 0.
void throwUnlessOk(uint32_t status);

class rs232_t {
public:
    rs232_t();
    // Releases the claim and closes an open port (a failed close is
    // ignored), then frees the record.
    virtual ~rs232_t();
    rs232_t(const rs232_t&) = delete;
    rs232_t& operator=(const rs232_t&) = delete;

    serial_t* port = nullptr;
    bool parityError = false;
    SerialPortLock claim;
    int32_t timeoutMs = 500;
    // When given, reads stop waiting as soon as the flag is set.
    const engine::StopFlag* stopping = nullptr;
};

// Sets DTR and RTS off where the device has modem lines; a device without
// them is left as it is, with one log line naming it (once per device).
void switchModemLinesOff(serial_t* port);

}  // namespace devices
