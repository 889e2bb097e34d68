/*
 * Maps an error code to its fixed text by using the code as an index into a constant table.
 */
#include "board/memory/error_states.h"

namespace board {
namespace {

// Position is the code, so the null at 31 must stay: it keeps "SAS 1: disconnected" at 32.
constexpr const char* kNames[] = {
    "none", "Internal error", "Hopper out error", "Door open", "Counter error", "Hopper time out", "X-Board",
    "Int_Sound", "CPU overheat", "Int_CPU_busy", "Low Voltage", "High Voltage", "CPU overheat 2", "Int_CPU_busy 2",
    "Low Voltage 2", "High Voltage 2", "CPU FAN stopped", "CPU FAN stopped 2", "Bill:can't set credit",
    "Bill:Communication Fail", "Bill:Stacker Full", "Bill:Stacker Open", "Bill:jam in acceptor",
    "Bill:jam in stacker", "Bill:Pause", "Bill:Cheated", "Bill:Failure", "KioskSendInFailure",
    "KioskSendOutFailure", "File corrupted - please reinstall the application.", "Board door open", nullptr,
    "SAS 1: disconnected", "eeprom crc", "SAS 2: disconnected", "VLT transfer error", "VLT transfer int. error",
};
// Catches a missing or extra entry, 37 being expected, but not two that are swapped.
static_assert(sizeof(kNames) / sizeof(kNames[0]) == kLastNamedError + 1);

}  // namespace

const char* errorStateName(uint8_t code) { return code <= kLastNamedError ? kNames[code] : nullptr; }

}  // namespace board
