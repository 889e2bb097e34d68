/*
 * Builds the enciphered block in two steps: the plain record is laid out and padded, then its
 * bytes are enciphered in place with the two chaining words.
 */
#include "board/kiosk/kiosk_data_block.h"

#include "base/block_decipher.h"

namespace board {
namespace {

template <typename T>
void append(std::string& out, T value) {
    // Taking the low byte first fixes the order on every machine; -1 as an int32_t becomes four
    // 0xFF bytes.
    for (size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<char>(static_cast<uint64_t>(value) >> (8 * i)));
}

}  // namespace

std::string kioskPlainRecord(const KioskBlockFields& fields) {
    constexpr uint16_t kVersion = 1;
    std::string record;
    append<uint16_t>(record, kVersion);
    append<uint8_t>(record, fields.source);
    append<int32_t>(record, fields.in);
    append<int32_t>(record, fields.out);
    append<uint16_t>(record, 0);  // the text travels empty
    append<int32_t>(record, fields.sequence);
    // The padding count's own 2 bytes are included: 17 bytes of fields plus 2 make 19, so 5 blanks
    // fill the record to 24.
    const auto padding = static_cast<uint16_t>((8 - (record.size() + 2) % 8) % 8);
    append<uint16_t>(record, padding);
    record.append(padding, ' ');
    return record;
}

// Widened before the shift, since a word of 0x8000 or more would reach an int's sign bit.
uint32_t kioskChainA(const VltKey& key) { return uint32_t(key[0]) << 16 | key[1]; }

uint32_t kioskChainB(const VltKey& key, int32_t serial) {
    return (uint32_t(key[2]) << 16 | key[3]) | static_cast<uint32_t>(serial);
}

std::string encodeKioskData(const KioskBlockFields& fields, const VltKey& key, int32_t serial,
                            std::span<const uint32_t> constants) {
    std::string block = kioskPlainRecord(fields);
    base::blockEncipher({reinterpret_cast<uint8_t*>(block.data()), block.size()}, constants, kioskChainA(key),
                        kioskChainB(key, serial));
    return block;
}

}  // namespace board
