#pragma once
// The names of the error states, by code (0 to 36); the codes the memory
// and the kiosk credit raise themselves.
#include <cstdint>

namespace board {

// "Internal error": the image file could not be read (an I/O error, not
// damage) or is missing where the memory's witness names it; a save was
// refused (until one works) or not flushed (until a restart).
inline constexpr uint8_t kErrorInternal = 1;
inline constexpr uint8_t kErrorBoard = 6;             // the game board's error, as memory error status
inline constexpr uint8_t kErrorKioskSendIn = 27;      // value: the pending in-amount
inline constexpr uint8_t kErrorKioskSendOut = 28;     // value: the pending out-amount
inline constexpr uint8_t kErrorImageChecksum = 33;    // "eeprom crc": a region failed its check at load
inline constexpr uint8_t kErrorVltTransfer = 35;
inline constexpr uint8_t kErrorVltInternal = 36;
inline constexpr uint8_t kLastNamedError = 36;

// The fixed name of a code up to 36; null for a code without a name (31)
// or above 36.
const char* errorStateName(uint8_t code);

}  // namespace board
