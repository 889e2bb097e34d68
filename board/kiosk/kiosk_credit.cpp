/*
 * Forwards the public calls to the implementation and keeps the process-wide instance with the
 * settings it is made from. A reply travels from the query's notify function through the _replied
 * signal to the implementation's onResult. Settings are read only while an instance is being made,
 * so a later change waits for a release and the next creation.
 */
#include "board/kiosk/kiosk_credit.h"

#include <utility>

#include "board/kiosk/kiosk_credit_imp.h"
#include "board/kiosk/kiosk_terminal_services.h"

namespace board {
namespace {

std::shared_ptr<TKioskCredit> g_instance;
std::function<KioskServices()> g_factory;
std::vector<uint32_t> g_cipherConstants;

}  // namespace

// _imp is still null here; create() fills it before any query can be queued, so the signal never
// fires without it.
TKioskCredit::TKioskCredit() { _onResult = _replied.connect([this] { _imp->onResult(); }); }

std::shared_ptr<TKioskCredit> TKioskCredit::create(KioskServices services) {
    std::shared_ptr<TKioskCredit> made(new TKioskCredit());
    // A reply still queued in the back-office client when this instance is
    // gone must find nothing to call: the query holds it weakly.
    std::weak_ptr<TKioskCredit> weak = made;
    made->_imp = std::make_unique<TKioskCreditImp>(std::move(services), [weak] {
        if (const auto live = weak.lock())
            live->_replied.emit();
    });
    return made;
}

TKioskCredit::~TKioskCredit() = default;

std::shared_ptr<TKioskCredit> TKioskCredit::instance() { return g_instance; }

bool TKioskCredit::SendChanges(uint32_t in, uint32_t out, TCreditFrom source) {
    return _imp->sendChanges(in, out, source);
}

int TKioskCredit::SendWaited() { return _imp->sendWaited(); }

bool TKioskCredit::isBusy() { return _imp->isBusy(); }

void TKioskCredit::frameUpdate() { _imp->frameUpdate(); }

void checkVltCreditCreate() {
    if (g_instance)
        return;
    // The stored cipher constants reach only the terminal's services; a factory's services bring
    // their own.
    g_instance = TKioskCredit::create(g_factory ? g_factory() : terminalKioskServices(g_cipherConstants));
}

void releaseVltCredit() { g_instance.reset(); }

void setKioskCipherConstants(std::vector<uint32_t> constants) { g_cipherConstants = std::move(constants); }

void setKioskServicesFactory(std::function<KioskServices()> factory) { g_factory = std::move(factory); }

}  // namespace board
