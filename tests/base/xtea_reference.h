#pragma once
// XTEA's encipher routine as Needham and Wheeler published it, unchanged
// but for types: the independent reference the cipher's users are held to.
#include <cstdint>

namespace cipher_test {

inline void referenceXteaEncipher(unsigned num_rounds, uint32_t v[2], const uint32_t key[4]) {
    uint32_t v0 = v[0], v1 = v[1], sum = 0, delta = 0x9E3779B9;
    for (unsigned i = 0; i < num_rounds; i++) {
        v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
        sum += delta;
        v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
    }
    v[0] = v0;
    v[1] = v1;
}

}  // namespace cipher_test
