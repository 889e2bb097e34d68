#pragma once
// The payload cipher of configuration files: a 64-bit block cipher of ten
// half-rounds over two little-endian words A and B, mixing F(x) = ((x << 4)
// ^ (x >> 5)) + x with one round constant per half-round (no key schedule),
// in propagating cipher-block chaining from two start words. The server
// enciphers; the terminal deciphers. The constants (a key setting,
// remote_config_cipher) must match the server's.
#include <string>

#include "base/params_settings.h"

namespace vek {

// In place, whole 8-byte blocks (a tail shorter than a block stays as it is).
void decipherConfigPayload(std::string& bytes, const base::RemoteConfigCipherParams& params);
void encipherConfigPayload(std::string& bytes, const base::RemoteConfigCipherParams& params);

}  // namespace vek
