#pragma once
// One terminal packet on the wire (all fields little-endian):
//
//   offset 0      4 bytes  size N of the whole packet, always plain
//   offset 4      1 byte   kind (PacketKind)
//   offset 5      4 bytes  query id
//   offset 9      N - 13   payload
//   offset N - 4  4 bytes  CRC-32 of bytes 0 to N - 5 in their plain form
//
// Everything after the size field is enciphered in whole 8-byte blocks with
// the link cipher; the last (N - 4) mod 8 bytes travel plain. The chaining
// starts from bytes 2 and 3 of the size field, each sign-extended to a word.
#include <cstdint>
#include <string>
#include <string_view>

namespace vek::int_network {

enum class PacketKind : uint8_t { Query = 1, Result = 2 };

inline constexpr size_t kPacketHeaderSize = 9;
inline constexpr size_t kPacketTrailerSize = 4;
inline constexpr size_t kMinPacketSize = kPacketHeaderSize + kPacketTrailerSize;
// The most that a receiving session accepts: a larger size field ends the
// connection that sent it.
inline constexpr size_t kMaxPacketSize = 10240;

// Result codes of openPacket.
enum OpenResult : int {
    kPacketOpened = 0,
    kPacketTooShort = -1,   // fewer than 13 bytes, or a size field below 13
    kPacketIncomplete = -2, // the size field is larger than the bytes given
    kPacketBadCrc = -3,     // the checksum does not match after deciphering
};

// The unsealed packet of a payload: header placeholders, the payload and a
// CRC placeholder, with the size and kind already written.
std::string makePacketBytes(std::string_view payload, uint8_t kind);

// Seals a packet made by makePacketBytes: a zero id is replaced by the next
// query id; then id and kind, the CRC and the cipher. `packet` then holds
// exactly the bytes of the wire.
void sealPacketBytes(std::string& packet, uint8_t kind, uint32_t& id);

// Checks and deciphers, in place, a chunk that must hold exactly one packet.
// On kPacketOpened stores kind and id; otherwise leaves them alone. The
// payload of an opened packet is packetPayload(chunk).
int openPacket(std::string& chunk, uint8_t& kind, uint32_t& id);

// The payload bytes of an opened packet.
std::string_view packetPayload(std::string_view packet);

// The size field of the first four bytes (the caller has at least four).
uint32_t packetSizeField(std::string_view bytes);

// The process-wide query-id counter: started from the wall clock in ms
// (low 32 bits) when the first packet is sealed, advanced atomically,
// never 0.
uint32_t nextQueryId();

}  // namespace vek::int_network
