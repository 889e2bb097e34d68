#pragma once
// CRC-16/KERMIT of the SAS frames: reflected polynomial 0x8408, initial
// value 0, no final XOR. Over a whole frame, its own two CRC bytes (low
// first) included, the result is 0.
#include <cstddef>
#include <cstdint>

namespace sas {

uint16_t crc16(const uint8_t* bytes, size_t count);

}  // namespace sas
