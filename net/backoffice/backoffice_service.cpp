/*
 * Forwards the host's start, frame and release calls to the one client in ClientMain's
 * mutex-guarded slot.
 */
#include "net/backoffice/backoffice_service.h"

#include <memory>

namespace vek {

void BackOfficeService::start(const Setup& setup) {
    if (!ClientMain::instance())
        ClientMain::setInstance(std::make_shared<ClientMain>(setup));
}

void BackOfficeService::frameUpdate() {
    // This local reference keeps the client alive should a done callback release the slot
    // mid-update.
    if (const std::shared_ptr<ClientMain> client = ClientMain::instance())
        client->update();
}

void BackOfficeService::release() { ClientMain::setInstance(nullptr); }

}  // namespace vek
