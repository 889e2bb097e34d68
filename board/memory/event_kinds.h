#pragma once
// The kinds of the accounting memory's event ring, named after what logs
// them. A kind is a uint8; 0 is never logged.
#include <cstdint>

namespace board::event {

inline constexpr uint8_t kKeyOut = 1;
inline constexpr uint8_t kKeyIn = 2;
inline constexpr uint8_t kHopperOut = 4;
inline constexpr uint8_t kCoinAIn = 5;
inline constexpr uint8_t kCoinBIn = 6;
inline constexpr uint8_t kComputerIn = 7;
inline constexpr uint8_t kJackpotIn = 8;
inline constexpr uint8_t kComputerOut = 9;
inline constexpr uint8_t kBonusIn = 11;
inline constexpr uint8_t kBonusOutPaid = 12;    // the part the bonus balance covered
inline constexpr uint8_t kBonusOutBeyond = 13;  // the part beyond the bonus balance
inline constexpr uint8_t kPowerUpDoorOpen = 14;
inline constexpr uint8_t kAdminMetersCleared = 15;
inline constexpr uint8_t kPasswordChanged = 17;   // + board password slot 0 to 2
inline constexpr uint8_t kPasswordAccepted = 20;  // + board password slot 0 to 2
inline constexpr uint8_t kLastPasswordAccepted = kPasswordAccepted + 2;
inline constexpr uint8_t kNewEpoch = 23;  // the value is the build number
inline constexpr uint8_t kPowerUpDoorClosed = 24;
inline constexpr uint8_t kCoinCIn = 34;
inline constexpr uint8_t kCoinDIn = 35;
inline constexpr uint8_t kBillIn = 36;  // + the bill index, capped at kLastBillIndex
inline constexpr uint8_t kLastBillIndex = 8;
inline constexpr uint8_t kBillTicketIn = 46;
inline constexpr uint8_t kPrintTicketOut = 47;
inline constexpr uint8_t kInsuranceIn = 64;
inline constexpr uint8_t kIdentityChanged = 65;

// Kinds nothing here logs, which the ring still merges by their own rules:
// an open pair (counted as a power-up), its close that turns it into a
// closed pair, and a kind merged within a minute like the coins.
inline constexpr uint8_t kPairOpen = 25;
inline constexpr uint8_t kPairClose = 26;
inline constexpr uint8_t kPairClosed = 27;
inline constexpr uint8_t kMergedInMinute = 48;

}  // namespace board::event
