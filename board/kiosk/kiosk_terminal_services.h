#pragma once
// The kiosk credit's services in the running terminal: the back-office
// client as the query sink, the global game board's serial number, the
// process-wide memory and the data block constants from the settings.
#include "board/kiosk/kiosk_credit.h"

namespace board {

KioskServices terminalKioskServices();

}  // namespace board
