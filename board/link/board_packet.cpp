/*
 * Builds and reads the packets exchanged with the board. On the way out, appendRecord() lays
 * records end to end, and encode() puts the length in front, pads, chains and enciphers the area
 * and closes with the CRC. decode() checks the CRC first, then undoes the cipher and the chaining,
 * and forEachRecord() walks the result. The SAS helpers work on record payloads, turning nine-bit
 * items into flag groups and back.
 */
#include "board/link/board_packet.h"

#include <algorithm>
#include <cstring>

#include "base/block_decipher.h"
#include "board/memory/memory_layout.h"
#include "sas/codec/crc16.h"

namespace board::packet {
namespace {

constexpr size_t kBlock = 8;
constexpr size_t kGroup = 4;
// Two full groups: 2 flag bytes and 16 data bytes.
constexpr size_t kMaxSasRecord = 18;
constexpr size_t kGroupData = 8;

// The board's four half-rounds are the block cipher's, K1 the first one
// applied when enciphering: the cipher's own order of constants reversed.
std::array<uint32_t, 4> halfRounds(const Rounds& k) { return {k[3], k[2], k[1], k[0]}; }

// The chaining between neighbouring 4-byte groups: bytes 0-1 of each group
// carry the group before it forward, bytes 2-3 the group after it backward,
// each pair also with the group's position.
void chainForward(std::span<uint8_t> area) {
    for (size_t k = 1; k < area.size() / kGroup; ++k) {
        const uint16_t pos = uint16_t(2 * k);
        area[k * kGroup] ^= area[(k - 1) * kGroup] ^ uint8_t(pos);
        area[k * kGroup + 1] ^= area[(k - 1) * kGroup + 1] ^ uint8_t(pos >> 8);
    }
}

void unchainForward(std::span<uint8_t> area) {
    // Goes from the last group down, because each group was chained with its neighbour's already
    // chained bytes. Undoing group 1 first would leave group 2 with the wrong value to remove.
    for (size_t k = area.size() / kGroup; k-- > 1;) {
        const uint16_t pos = uint16_t(2 * k);
        area[k * kGroup] ^= area[(k - 1) * kGroup] ^ uint8_t(pos);
        area[k * kGroup + 1] ^= area[(k - 1) * kGroup + 1] ^ uint8_t(pos >> 8);
    }
}

void chainBackward(std::span<uint8_t> area) {
    const size_t groups = area.size() / kGroup;
    // Starts at the group before the last, which has no successor and stays as it is. The test for
    // fewer than two groups keeps an empty area from wrapping the unsigned count.
    for (size_t k = groups < 2 ? 0 : groups - 1; k-- > 0;) {
        const uint16_t pos = uint16_t(2 * k + 1);
        area[k * kGroup + 2] ^= area[(k + 1) * kGroup + 2] ^ uint8_t(pos);
        area[k * kGroup + 3] ^= area[(k + 1) * kGroup + 3] ^ uint8_t(pos >> 8);
    }
}

void unchainBackward(std::span<uint8_t> area) {
    const size_t groups = area.size() / kGroup;
    // Runs upward, so the group after this one is still chained when its bytes are used.
    for (size_t k = 0; k + 1 < groups; ++k) {
        const uint16_t pos = uint16_t(2 * k + 1);
        area[k * kGroup + 2] ^= area[(k + 1) * kGroup + 2] ^ uint8_t(pos);
        area[k * kGroup + 3] ^= area[(k + 1) * kGroup + 3] ^ uint8_t(pos >> 8);
    }
}

}  // namespace

void appendRecord(std::vector<uint8_t>& area, uint8_t type, std::span<const uint8_t> payload) {
    area.push_back(type);
    // One byte holds the length, so a payload must not exceed 255 bytes.
    area.push_back(uint8_t(payload.size()));
    area.insert(area.end(), payload.begin(), payload.end());
}

void encipherArea(std::span<uint8_t> area, const Rounds& k) {
    // Chaining comes before the cipher so that a change in one block can alter others too; the
    // block cipher alone would confine it to 8 bytes.
    chainForward(area);
    chainBackward(area);
    const std::array<uint32_t, 4> rounds = halfRounds(k);
    for (size_t at = 0; at + kBlock <= area.size(); at += kBlock) {
        uint32_t left = layout::getLe32(&area[at]), right = layout::getLe32(&area[at + 4]);
        base::encipherBlock(left, right, rounds);
        layout::putLe32(&area[at], left);
        layout::putLe32(&area[at + 4], right);
    }
}

void decipherArea(std::span<uint8_t> area, const Rounds& k) {
    const std::array<uint32_t, 4> rounds = halfRounds(k);
    for (size_t at = 0; at + kBlock <= area.size(); at += kBlock) {
        uint32_t left = layout::getLe32(&area[at]), right = layout::getLe32(&area[at + 4]);
        base::decipherBlock(left, right, rounds);
        layout::putLe32(&area[at], left);
        layout::putLe32(&area[at + 4], right);
    }
    unchainBackward(area);
    unchainForward(area);
}

std::vector<uint8_t> encode(std::span<const uint8_t> area, const Rounds& rounds) {
    // Rounds up to whole blocks: 15 record bytes become 16, giving a message of 1 + 16 + 2 = 19
    // bytes. The length byte keeps the 15, which lets decode() drop the padding.
    const size_t padded = (area.size() + kBlock - 1) / kBlock * kBlock;
    std::vector<uint8_t> message(1 + padded + 2, 0);
    message[0] = uint8_t(area.size());
    std::copy(area.begin(), area.end(), message.begin() + 1);
    encipherArea({message.data() + 1, padded}, rounds);
    const uint16_t crc = sas::crc16(message.data(), 1 + padded);
    message[1 + padded] = uint8_t(crc);
    message[2 + padded] = uint8_t(crc >> 8);
    return message;
}

bool decode(std::span<uint8_t> message, const Rounds& rounds, std::span<const uint8_t>& area) {
    // A message followed by its own CRC, low byte first, has a CRC of 0, so one pass checks both.
    if (message.size() < 3 || sas::crc16(message.data(), message.size()) != 0)
        return false;
    const size_t whole = (message.size() - 3) / kBlock * kBlock;
    decipherArea(message.subspan(1, whole), rounds);
    // The area is a view into the caller's message and is valid only while that buffer lives.
    area = std::span<const uint8_t>(message.data() + 1, std::min<size_t>(message[0], whole));
    return true;
}

bool forEachRecord(std::span<const uint8_t> area,
                   const std::function<void(uint8_t, std::span<const uint8_t>)>& record) {
    size_t at = 0;
    while (at + 2 <= area.size()) {
        const uint8_t type = area[at];
        const size_t length = area[at + 1];
        if (at + 2 + length > area.size())
            return false;
        record(type, area.subspan(at + 2, length));
        at += 2 + length;
    }
    // A single byte left over cannot hold a type and a length, so it also gives false, though the
    // records before it have been delivered.
    return at == area.size();
}

// A credit of 9 needs 2 flag bytes and gives 11; a credit of 16 gives exactly 18.
size_t sasRoom(unsigned credit) { return std::min<size_t>(credit + (credit + 7) / 8, kMaxSasRecord); }

std::vector<uint8_t> packSasGroups(std::deque<uint16_t>& items, size_t room) {
    std::vector<uint8_t> out;
    // Room for a flag and one item is needed, so no flag goes out alone. With 11 bytes of room, 9
    // items leave as 1 + 8 and 1 + 1 bytes; the rest stay queued.
    while (!items.empty() && room - out.size() >= 2) {
        const size_t flag = out.size();
        out.push_back(0);
        for (size_t j = 0; j < kGroupData && !items.empty() && out.size() < room; ++j) {
            const uint16_t item = items.front();
            items.pop_front();
            out.push_back(uint8_t(item));
            if (item & 0x100)
                out[flag] |= uint8_t(1u << j);
        }
    }
    return out;
}

void unpackSasGroups(std::span<const uint8_t> groups, std::deque<uint16_t>& items) {
    size_t at = 0;
    while (at < groups.size()) {
        const uint8_t flag = groups[at++];
        for (size_t j = 0; j < kGroupData && at < groups.size(); ++j, ++at)
            items.push_back(uint16_t(groups[at] | ((flag >> j) & 1u) << 8));
    }
}

}  // namespace board::packet
