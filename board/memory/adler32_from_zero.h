#pragma once
// The image's region checksum: zlib's Adler-32 started from 0 instead of the
// usual 1, so that an all-zero region with an all-zero checksum is consistent.
#include <cstdint>
#include <span>

namespace board {

uint32_t adler32FromZero(std::span<const uint8_t> bytes);

}  // namespace board
