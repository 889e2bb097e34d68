#include "net/remote_config/config_cipher.h"

#include <span>

#include "base/block_decipher.h"

namespace vek {
namespace {

std::span<uint8_t> bytesOf(std::string& text) { return {reinterpret_cast<uint8_t*>(text.data()), text.size()}; }

}  // namespace

void decipherConfigPayload(std::string& bytes, const base::RemoteConfigCipherParams& params) {
    base::blockDecipher(bytesOf(bytes), base::fromEncipheringOrder(params.rounds), params.chainA, params.chainB,
                        base::BlockTail::LeftAsItIs);
}

void encipherConfigPayload(std::string& bytes, const base::RemoteConfigCipherParams& params) {
    base::blockEncipher(bytesOf(bytes), base::fromEncipheringOrder(params.rounds), params.chainA, params.chainB,
                        base::BlockTail::LeftAsItIs);
}

}  // namespace vek
