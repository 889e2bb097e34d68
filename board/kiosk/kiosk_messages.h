#pragma once
// What travels with the kiosk service: the parameter map of a "vlt_credit"
// query and the "ret" map of its reply.
#include <cstdint>
#include <string>
#include <string_view>

namespace board {

// The fields of a query as sent, kept to check the service's echo.
struct KioskTransfer {
    int32_t in = 0;
    int32_t out = 0;       // -1 for all credit
    std::string data;      // the enciphered data block
    std::string text;      // always empty: it travels inside the data block
    int32_t serial = 0;    // 0 when not sent
    uint64_t key = 0;      // the four key words, the first on top; 0 when not sent
    uint8_t source = 255;  // 255 until set
    bool check = false;    // a re-send of the open transfer
};

// The fields read from a reply.
struct KioskReply {
    uint8_t result = 0;  // the low 8 bits of what the service sent
    uint32_t in = 0;
    uint32_t out = 0;
    uint8_t source = 255;  // 255 when the reply has none
    bool check = false;
};

// The parameter text: the map of the transfer in the compact encoding, the
// x_ fields only when `key` is set.
std::string encodeKioskParameter(const KioskTransfer& transfer);

// Reads the reply data. Throws "type is not map", "key ret not found",
// "key result not found", the decoder's "unserialize error ..." and the
// conversions' "type cast" and "numeric cast".
KioskReply decodeKioskReply(std::string_view data);

}  // namespace board
