#pragma once
// The source of a credit change, as scripts and the kiosk credit name it.
#include <cstdint>

namespace board {

enum class TCreditFrom : uint8_t {
    Win = 0,          // in only: meter_left_win
    Bet = 1,          // out only: meter_left_bet
    Key = 2,          // hand_in / hand_out
    CoinA = 3,        // in only
    CoinB = 4,        // in only
    Hopper = 5,       // out only
    Computer = 6,     // remote_in / remote_out
    Jackpot = 7,      // in: jackpot_in and the jackpot log
    Bonus = 8,        // the bonus balance
    CoinC = 9,        // in only
    CoinD = 10,       // in only
    Bank = 11,        // always refused
    Bill = 12,        // in only
    BillTicket = 13,  // in only
    PrintTicket = 14, // out only
    Server = 15,      // no meters
    Login = 16,       // no meters
    Insurance = 17,   // in only: insurance_in
    Empty = 18,       // the kiosk credit's transfer without amounts; like Server
};

// The highest source a script may pass.
inline constexpr uint8_t kLastCreditFrom = 18;

}  // namespace board
