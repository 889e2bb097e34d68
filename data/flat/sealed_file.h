#pragma once
// The sealed side files of flat-memory images: any byte string, checked and
// enciphered under a 32-bit key of the script's.
//
// The text (len >= 1 bytes) is followed by T - 5 zero bytes, its own
// MurmurHash3 (seed 0, little-endian) and the byte T - 1, where T (5 to 12)
// makes len + T a multiple of 8. Those P bytes are enciphered in 8-byte
// blocks (two little-endian words x0, x1; ten half-rounds, r odd:
// x0 += F(x1) ^ Kr, r even: x1 += F(x0) ^ Kr, F(w) = ((w << 4) ^ (w >> 5)) + w),
// chained so that every block depends on the key and on all blocks before
// it, and closed by a 4-byte trailer: MurmurHash3 of the P enciphered bytes
// under the trailer seed. Any changed byte, a wrong length or a wrong key
// makes unseal give nothing. The constants are settings
// (base::SealedFileParams) and never logged.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/params_settings.h"

namespace flat_memory {

// The longest text a sealed file holds; longer ones are refused before any
// work, and longer files are not read.
inline constexpr size_t kMaxSealedText = size_t{16} << 20;
inline constexpr size_t kMaxSealedFile = kMaxSealedText + 16;

// The file bytes of a non-empty text of at most kMaxSealedText bytes
// (std::length_error otherwise).
std::string sealText(std::string_view text, uint32_t key, const base::SealedFileParams& params);

// The text, or nothing when any check fails (an empty text is never sealed).
std::optional<std::string> unsealText(std::string_view file, uint32_t key, const base::SealedFileParams& params);

// The constants of the current parameter store, or today's when there is none.
base::SealedFileParams currentSealedFileParams();

}  // namespace flat_memory
