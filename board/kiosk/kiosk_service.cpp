/*
 * Ties the kiosk credit to the host's start, per-frame and release steps.
 */
#include "board/kiosk/kiosk_service.h"

#include "base/params_settings.h"
#include "base/vek_params.h"
#include "board/kiosk/kiosk_credit.h"
#include "board/memory/x_memory.h"

namespace board {

KioskService::Setup KioskService::Setup::fromParams(base::VekParams& params) {
    Setup setup;
    setup.cipherConstants = params.settings().kioskCipher.constants;
    setup.localServer = params.getBool("localServer", false);
    return setup;
}

void KioskService::start(const Setup& setup) {
    // Only stored here: an instance that already exists keeps its old constants, so this belongs
    // before the first checkVltCreditCreate.
    setKioskCipherConstants(setup.cipherConstants);
    XMemory::instance().setLocalServer(setup.localServer);
}

void KioskService::frameUpdate() {
    // The local reference keeps the instance alive through the call.
    if (const std::shared_ptr<TKioskCredit> credit = TKioskCredit::instance())
        credit->frameUpdate();
}

void KioskService::release() { releaseVltCredit(); }

}  // namespace board
