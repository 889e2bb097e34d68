#include "base/xtea.h"

#include <cstddef>

namespace base {
namespace {

constexpr uint32_t kDelta = 0x9E3779B9;

}  // namespace

std::vector<uint32_t> xteaConstants(const XteaKey& key, int cycles) {
    // Deciphering takes the schedule from its end: each cycle, last first,
    // gives its second half-round's constant, then its first's.
    std::vector<uint32_t> constants;
    constants.reserve(cycles > 0 ? size_t(cycles) * 2 : 0);
    for (int cycle = cycles - 1; cycle >= 0; --cycle) {
        const uint32_t before = kDelta * static_cast<uint32_t>(cycle);
        const uint32_t after = before + kDelta;
        constants.push_back(after + key[(after >> 11) & 3]);
        constants.push_back(before + key[before & 3]);
    }
    return constants;
}

}  // namespace base
