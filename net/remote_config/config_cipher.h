#pragma once
// The payload cipher of configuration files: the shared block cipher
// (base/block_decipher.h) with ten half-rounds, K1 the first the server
// enciphers with, chained from two start words. The server enciphers; the
// terminal deciphers. The constants (a key setting,
// remote_config_cipher) must match the server's.
#include <string>

#include "base/params_settings.h"

namespace vek {

// In place, whole 8-byte blocks (a tail shorter than a block stays as it is).
void decipherConfigPayload(std::string& bytes, const base::RemoteConfigCipherParams& params);
void encipherConfigPayload(std::string& bytes, const base::RemoteConfigCipherParams& params);

}  // namespace vek
