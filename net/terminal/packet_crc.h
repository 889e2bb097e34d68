#pragma once
// The checksum of terminal packets: the CRC-32 of IEEE 802.3 and zlib
// (reflected polynomial 0xEDB88320, start and final complement), a byte at a
// time from a table made at compile time: a 10 KB packet is checked twice
// per round trip, on the sending main thread among others.
#include <cstdint>
#include <span>

namespace vek::int_network {

uint32_t packetCrc32(std::span<const uint8_t> bytes);

}  // namespace vek::int_network
