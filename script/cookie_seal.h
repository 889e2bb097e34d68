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

// The file bytes of the payload. Throws std::length_error for a payload too
// large for the 32-bit checks.
std::string sealCookie(std::string_view payload, CookieChain chain, const CookieSettings& settings);

// The payload of a sealed file, or nothing when the size, either check or the
// trailer is wrong (a damaged file, or one sealed with another chaining value).
std::optional<std::string> unsealCookie(std::string_view file, CookieChain chain, const CookieSettings& settings);

}  // namespace script
