#include "board/kiosk/kiosk_terminal_services.h"

#include "base/block_decipher.h"
#include "base/params_settings.h"
#include "base/vek_params.h"

namespace board {

KioskServices terminalKioskServices() {
    KioskServices services;
    const auto params = base::VekParams::current();
    if (params)
        services.cipherConstants = params->settings().kioskCipher.constants;
    // A store made without the built-in settings still enciphers as agreed.
    if (services.cipherConstants.empty())
        services.cipherConstants = base::defaultKioskCipherParams().constants;
    return services;
}

}  // namespace board
