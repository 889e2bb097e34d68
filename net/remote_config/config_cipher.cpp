#include "net/remote_config/config_cipher.h"

namespace vek {
namespace {

uint32_t mix(uint32_t x) { return ((x << 4) ^ (x >> 5)) + x; }

uint32_t readWord(const std::string& bytes, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

void writeWord(std::string& bytes, size_t at, uint32_t word) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<char>(word >> (8 * i));
}

}  // namespace

void decipherConfigPayload(std::string& bytes, const base::RemoteConfigCipherParams& params) {
    uint32_t chainA = params.chainA;
    uint32_t chainB = params.chainB;
    for (size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        const uint32_t storedA = readWord(bytes, at);
        const uint32_t storedB = readWord(bytes, at + 4);
        uint32_t a = storedA;
        uint32_t b = storedB;
        for (int round = 9; round >= 0; round -= 2) {
            b -= mix(a) ^ params.rounds[round];
            a -= mix(b) ^ params.rounds[round - 1];
        }
        const uint32_t plainA = a ^ chainA;
        const uint32_t plainB = b ^ chainB;
        chainA = plainA ^ storedA;
        chainB = plainB ^ storedB;
        writeWord(bytes, at, plainA);
        writeWord(bytes, at + 4, plainB);
    }
}

void encipherConfigPayload(std::string& bytes, const base::RemoteConfigCipherParams& params) {
    uint32_t chainA = params.chainA;
    uint32_t chainB = params.chainB;
    for (size_t at = 0; at + 8 <= bytes.size(); at += 8) {
        const uint32_t plainA = readWord(bytes, at);
        const uint32_t plainB = readWord(bytes, at + 4);
        uint32_t a = plainA ^ chainA;
        uint32_t b = plainB ^ chainB;
        for (int round = 0; round < 10; round += 2) {
            a += mix(b) ^ params.rounds[round];
            b += mix(a) ^ params.rounds[round + 1];
        }
        chainA = plainA ^ a;
        chainB = plainB ^ b;
        writeWord(bytes, at, a);
        writeWord(bytes, at + 4, b);
    }
}

}  // namespace vek
