#pragma once
// The SL500 byte channel over a held serial port. A time-out is not a
// failure of the channel: the reader sees fewer bytes than it asked for.
#include <cstddef>
#include <cstdint>

#include "devices/rfid/sl500_reader.h"
#include "devices/serial/rs232_port.h"

namespace devices {

// True only when every byte was written.
bool rs232PortWrite(void* port, const uint8_t* bytes, size_t count, size_t* written);
// False for every port status but 0, 9 and 12 (parityError tells 12), and
// once the port's running flag is cleared; -1 waits the port's time-out.
bool rs232PortRead(void* port, uint8_t* buffer, size_t count, size_t* received, int32_t timeoutMs);

inline Sl500Port rs232Channel(rs232_t& port) { return Sl500Port{&port, &rs232PortWrite, &rs232PortRead}; }

}  // namespace devices
