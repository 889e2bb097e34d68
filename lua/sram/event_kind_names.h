#pragma once
// The names scripts show for the kinds of the accounting memory's event
// ring (sram.logEventName).
#include <cstdint>

namespace lua::sram {

// Kinds 0 to 66 have a place in the table.
inline constexpr int64_t kEventKindPlaces = 67;

// The name of a kind from 0 to 66, or null for a kind of that range that has
// none (0, 3, and the kinds nothing logs).
const char* eventKindName(int64_t kind);

}  // namespace lua::sram
