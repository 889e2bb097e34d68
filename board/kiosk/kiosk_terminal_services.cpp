#include "board/kiosk/kiosk_terminal_services.h"

#include "base/block_decipher.h"
#include "base/params_settings.h"
#include "board/kiosk/backoffice_query_sink.h"
#include "board/link/tx_board.h"

namespace board {

KioskServices terminalKioskServices(const std::vector<uint32_t>& cipherConstants) {
    KioskServices services;
    services.sink = std::make_shared<BackOfficeQuerySink>();
    // The board keeps its serial number atomic: reading it never waits for
    // the board's mutex.
    services.boardSerial = [] {
        const spTX_Board board = globalXBoard();
        return board ? static_cast<int32_t>(board->getSerialNumber()) : 0;
    };
    services.cipherConstants = cipherConstants;
    // A store made without the built-in settings still enciphers as agreed.
    if (services.cipherConstants.empty())
        services.cipherConstants = base::defaultKioskCipherParams().constants;
    return services;
}

}  // namespace board
