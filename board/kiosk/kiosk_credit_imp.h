#pragma once
// The state and the steps of the kiosk credit, behind TKioskCredit. Every
// step holds the recursive mutex from start to end and takes the memory
// lock and the query sink's lock only inside it; the board serial number is
// read before the memory lock, so nothing here waits for the board while
// holding the memory.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "board/kiosk/kiosk_credit.h"
#include "board/kiosk/kiosk_messages.h"
#include "board/memory/x_memory.h"

namespace board {

class TKioskCreditImp {
public:
    // `notify` is what each query's reply calls: it reaches onResult through
    // the owner's signal while the owner lives.
    TKioskCreditImp(KioskServices services, std::function<void()> notify);

    bool sendChanges(uint32_t in, uint32_t out, TCreditFrom source);
    int sendWaited();
    // True while the current query is under way. A query whose exchange
    // has failed is settled first (settleFailedQuery), so that a script
    // that sees busy fall sees the failure too.
    bool isBusy();
    // The per-frame step: settles a query whose exchange has failed.
    void frameUpdate();
    // The reply of the current query; a failure is logged as "vlt error: ..."
    // and raises error state 36, the open transfer staying as it was.
    void onResult();

private:
    bool bookAtOnce(uint32_t in, uint32_t out, TCreditFrom source);
    // The transfer's data block and its queueing as the current query.
    void send(KioskTransfer transfer, int32_t sequence, const VltKey& key, int32_t serial);
    void handleReply();
    // A query whose exchange ended without a reply (no connection, an
    // error of the service for it) is over: it is let go, logged as
    // "vlt error: query failed: ...", and the kiosk error states record the
    // open amounts. The transfer itself stays open in the memory, to be
    // sent again: the service may have booked it before the link failed.
    void settleFailedQuery();
    void bookConfirmed(const VltRecord& record, const KioskReply& reply);
    XMemory& memory();

    std::recursive_mutex _mutex;
    KioskServices _services;
    std::function<void()> _notify;
    std::shared_ptr<KioskQuery> _current;
    KioskReply _reply;
    KioskTransfer _sent;
};

}  // namespace board
