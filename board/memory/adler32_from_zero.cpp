/*
 * Runs zlib's adler32_z over a span; null data gives 1, not 0.
 */
#include "board/memory/adler32_from_zero.h"

#include <zlib.h>

namespace board {

uint32_t adler32FromZero(std::span<const uint8_t> bytes) {
    return static_cast<uint32_t>(::adler32_z(0, bytes.data(), bytes.size()));
}

}  // namespace board
