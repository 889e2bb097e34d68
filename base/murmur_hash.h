#pragma once
// The non-cryptographic hashes every subsystem shares: names as table keys,
// record hashes, stored-data checks and file identities. Each function is the
// published MurmurHash algorithm bit for bit (little-endian block reads, also
// at unaligned addresses), so values stored by other tools stay comparable.
//
// Keys are a byte pointer and a signed 32-bit length; a negative length is
// refused with std::invalid_argument instead of reading outside the key.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace base {

uint32_t MurmurHash2(const void* key, int len, uint32_t seed);

// Two 32-bit lanes over 8-byte blocks, for 32-bit machines; the 64-bit result
// is the first lane in the high half and the second in the low half.
uint64_t MurmurHash64B(const void* key, int len, uint64_t seed);

// Writes the 32-bit hash through `out` as a native-order word (any alignment).
void MurmurHash3_x86_32(const void* key, int len, uint32_t seed, void* out);

// A table of texts keyed by the hash of a name that is not itself stored.
using HashedNameTable = std::unordered_map<uint32_t, std::string>;

// Looks `name` up by its MurmurHash3_x86_32 with seed 0. Gives 1 and copies the
// entry's text into `text` (when given) if an entry has that key; otherwise 0
// and `text` is left as it was. Two names with one hash are one entry.
int hashTableFindString(const HashedNameTable& table, std::string_view name, std::string* text = nullptr);

}  // namespace base
