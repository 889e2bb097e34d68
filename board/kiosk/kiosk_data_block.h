#pragma once
// The enciphered data block of a kiosk transfer: a little-endian record of
// the transfer (version 1, source, amounts, an empty text, the sequence,
// blank padding to a multiple of 8 bytes) enciphered in chained 8-byte
// blocks whose chaining starts from the terminal's key words and the board
// serial number, so that only the service that knows both can read it.
#include <cstdint>
#include <span>
#include <string>

#include "board/memory/x_memory.h"

namespace board {

struct KioskBlockFields {
    uint8_t source = 0;
    int32_t in = 0;   // 0 when absent
    int32_t out = 0;  // 0 when absent, -1 for all credit
    int32_t sequence = 0;
};

// The plain record (24 bytes with the empty text).
std::string kioskPlainRecord(const KioskBlockFields& fields);

// The chaining words: key words 1 and 2 (word 1 on top), and key words 3
// and 4 (word 3 on top) ORed with the serial number.
uint32_t kioskChainA(const VltKey& key);
uint32_t kioskChainB(const VltKey& key, int32_t serial);

// The record enciphered with one half-round per constant.
std::string encodeKioskData(const KioskBlockFields& fields, const VltKey& key, int32_t serial,
                            std::span<const uint32_t> constants);

}  // namespace board
