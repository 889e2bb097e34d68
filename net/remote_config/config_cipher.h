#pragma once
// The payload cipher of configuration files: a 64-bit block cipher of ten
// half-rounds over two little-endian words A and B, mixing F(x) = ((x << 4)
// ^ (x >> 5)) + x with one round constant per half-round (no key schedule),
// in propagating cipher-block chaining from two start words. The server
// enciphers; the terminal deciphers. The constants must match the server's.
#include <array>
#include <cstdint>
#include <string>

namespace vek {

struct ConfigCipherParams {
    std::array<uint32_t, 10> rounds{};
    uint32_t chainA = 0;
    uint32_t chainB = 0;
};

// Today's constants.
const ConfigCipherParams& defaultConfigCipherParams();

// In place, whole 8-byte blocks (a tail shorter than a block stays as it is).
void decipherConfigPayload(std::string& bytes, const ConfigCipherParams& params);
void encipherConfigPayload(std::string& bytes, const ConfigCipherParams& params);

}  // namespace vek
