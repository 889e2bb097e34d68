#pragma once
// The one form in which names reach the file systems: normalised, and short
// enough for the 512-byte path buffers the layers are built around.
#include <cstddef>
#include <string>

namespace engine::file {

inline constexpr size_t kMaxNameLength = 511;

// Normalises name into normalized. Returns false (normalized empty) for a
// null name or when the normalised form holds more than kMaxNameLength
// characters: such a name fails as a whole, it is never cut to fit.
bool normalizeName(const char* name, std::string& normalized);

}  // namespace engine::file
