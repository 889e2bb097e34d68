#pragma once
// The kiosk credit's services in the running terminal: the back-office
// client as the query sink, the global game board's serial number, the
// process-wide memory and the data block constants given (empty: the
// built-in ones).
#include <cstdint>
#include <vector>

#include "board/kiosk/kiosk_credit.h"

namespace board {

KioskServices terminalKioskServices(const std::vector<uint32_t>& cipherConstants);

}  // namespace board
