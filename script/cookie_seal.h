#pragma once
// The sealed form of the cookie file: the payload, zero padding, a check over
// the payload and a trailer count, enciphered in 8-byte blocks (the shared
// block cipher of base/block_decipher.h with six fixed round constants,
// chained), followed by a check over the enciphered bytes.
//
//   plain area:  payload | z zero bytes | inner check (LE32) | p = z + 4
//   file:        enciphered plain area | outer check (LE32)
//
// z (0..7) makes the plain area a whole number of blocks.
//
// A file sealed with a save count keeps it in the last four of its zero
// bytes (little-endian), which it then makes at least four: z + 8 when z
// is below four, so that p stays within the 15 that every reader accepts.
// Readers that know no count take those bytes for zero bytes; a file
// without one (z below four, or zeros there) has count 0.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "script/cookie_settings.h"

namespace script {

// The initial chaining value; it differs per installation and user.
struct CookieChain {
    uint32_t first = 0;
    uint32_t second = 0;
};

// Size of the sealed file for a payload of `payloadSize` bytes.
size_t sealedCookieSize(size_t payloadSize);

// Size of the sealed file for a payload of `payloadSize` bytes with a save
// count (sealedCookieSize + 8 when the count needs more zero bytes).
size_t countedCookieSize(size_t payloadSize);

// The file bytes of the payload; with a save count above 0 the count is
// sealed with it (0: the layout without one). Throws std::length_error for a
// payload too large for the 32-bit checks.
std::string sealCookie(std::string_view payload, CookieChain chain, const CookieSettings& settings,
                       uint32_t saveCount = 0);

// The payload of a sealed file, or nothing when the size, either check or the
// trailer is wrong (a damaged file, or one sealed with another chaining value).
// `saveCount`, when given, gets the file's save count (0 when it has none).
std::optional<std::string> unsealCookie(std::string_view file, CookieChain chain, const CookieSettings& settings,
                                        uint32_t* saveCount = nullptr);

}  // namespace script
