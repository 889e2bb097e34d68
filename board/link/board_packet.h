#pragma once
// The bytes of one turn: the packet the host writes (length byte, record
// area padded to whole 8-byte blocks, scrambled and enciphered, CRC-16/KERMIT
// low byte first) and the reply the board sends back in the same form. The
// board does the same steps the other way round, so both sides are here.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <vector>

namespace board::packet {

using Rounds = std::array<uint32_t, 4>;  // K1 to K4, shared with the board

// Record types.
enum : uint8_t {
    kOutputs = 1,    // host: output word bits 0-23
    kInputs = 2,     // board: input word bits 0-23
    kImage = 3,      // host: load (empty) or write; board: chunk or end (empty)
    kPassword = 5,   // both: password command and its answer
    kHeartbeat = 6,  // both: sequence number and host time
    kRegister = 7,   // both: register command and its answer
    kSas = 8,        // host: SAS groups; board: credit, count, groups
    kCounters = 9,   // board: counter increments, unused
};

inline constexpr size_t kMaxArea = 56;      // record bytes in a packet before padding
inline constexpr size_t kMaxReply = 208;
// Every packet starts with the heartbeat (8 bytes) and the outputs (3 bytes),
// each behind its type and length bytes; requests share what is left.
inline constexpr size_t kFixedRecords = (2 + 8) + (2 + 3);

// Appends one record to an area.
void appendRecord(std::vector<uint8_t>& area, uint8_t type, std::span<const uint8_t> payload);

// A whole packet (or reply) around the record area.
std::vector<uint8_t> encode(std::span<const uint8_t> area, const Rounds& rounds);
// Checks the CRC over the whole message (false: bad or shorter than 3
// bytes), deciphers its whole blocks in place and returns the record area:
// L bytes, never more than were received and deciphered.
bool decode(std::span<uint8_t> message, const Rounds& rounds, std::span<const uint8_t>& area);

// The scrambling and cipher of an area whose length is a multiple of 8.
void encipherArea(std::span<uint8_t> area, const Rounds& rounds);
void decipherArea(std::span<uint8_t> area, const Rounds& rounds);

// Calls `record` for each record in order; stops at the first one whose
// length runs past the area. Returns false when it stopped early.
bool forEachRecord(std::span<const uint8_t> area,
                   const std::function<void(uint8_t type, std::span<const uint8_t> payload)>& record);

// SAS items (bits 0-7 the byte, bit 8 the wake-up bit) in groups of a flag
// byte and up to 8 data bytes; bit j of the flag is the ninth bit of byte j.
// The bytes a transmit record may hold for a credit c: min(c + ceil(c/8), 18).
size_t sasRoom(unsigned credit);
// Takes items from the front of `items` into groups within `room` bytes; a
// group is started only while 2 bytes of room remain.
std::vector<uint8_t> packSasGroups(std::deque<uint16_t>& items, size_t room);
// Appends the items of the groups to `items`.
void unpackSasGroups(std::span<const uint8_t> groups, std::deque<uint16_t>& items);

}  // namespace board::packet
