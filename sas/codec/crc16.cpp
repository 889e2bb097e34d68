#include "sas/codec/crc16.h"

namespace sas {

// Four bits at a time without a table: a frame is a few dozen bytes, and the
// factor 0x1081 folds the polynomial's reflected nibble in one multiply.
uint16_t crc16(const uint8_t* bytes, size_t count) {
    uint32_t c = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t b = bytes[i];
        c = (c >> 4) ^ (((c ^ b) & 0x0F) * 0x1081);
        c = (c >> 4) ^ (((c ^ (b >> 4)) & 0x0F) * 0x1081);
    }
    return uint16_t(c);
}

}  // namespace sas
