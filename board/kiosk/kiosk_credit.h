#pragma once
// The kiosk credit transfer: credit in from a kiosk service, a given amount
// or all of the terminal's credit out to it. Which way a change goes
// depends on the accounting mode (XMemory::getMode): 0 refuses, 1 and 2
// book at once, 3 sends a "vlt_credit" query and books only when the
// service confirms. The open transfer of mode 3 lives in the accounting
// memory, so that a restart or a lost answer leaves it to be sent again
// (SendWaited) until the service answers it.
//
// One process-wide instance (checkVltCreditCreate), main thread only: the
// Lua API calls it, and the back-office client's per-frame update delivers
// its replies. Its mutex comes before the client's (a query is queued and
// read while it is held) and never behind it: the client calls a reply with
// its own mutex free. The host's release drops the instance, the next kiosk
// call makes a new one.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "board/kiosk/kiosk_query_sink.h"
#include "board/memory/credit_from.h"
#include "engine/core/signal.h"

namespace board {

class XMemory;
class TKioskCreditImp;

// What a kiosk credit talks to. The serial number is read from the board
// object, never while the memory lock is held.
struct KioskServices {
    XMemory* memory = nullptr;  // the process-wide memory when null
    std::shared_ptr<KioskQuerySink> sink;
    std::function<int32_t()> boardSerial;  // 0 when there is no board or it is not connected
    std::vector<uint32_t> cipherConstants;  // the data block cipher's half-round constants
};

class TKioskCredit {
public:
    static std::shared_ptr<TKioskCredit> create(KioskServices services);
    ~TKioskCredit();
    TKioskCredit(const TKioskCredit&) = delete;
    TKioskCredit& operator=(const TKioskCredit&) = delete;

    // The process-wide instance; null before checkVltCreditCreate and after
    // the host's release.
    static std::shared_ptr<TKioskCredit> instance();

    // Asks for a change; out 0xFFFFFFFF is all credit, source Empty with no
    // amounts the empty transfer. True when booked (modes 1, 2) or sent
    // (mode 3).
    bool SendChanges(uint32_t in, uint32_t out, TCreditFrom source);
    // Sends the open transfer again: 0 none open, 1 sent, 2 a query is
    // still under way (or the board the transfer was opened with is gone).
    int SendWaited();
    // True while a query is under way: sent and neither answered nor failed.
    // A query whose exchange failed ends with the kiosk error states of the
    // open amounts (27, 28), the transfer staying open for SendWaited.
    bool isBusy();
    // The per-frame step: a failed exchange is settled within the frame it
    // fails in (the back-office client's update runs before it).
    void frameUpdate();

private:
    TKioskCredit();

    std::unique_ptr<TKioskCreditImp> _imp;
    engine::Signal<> _replied;
    engine::Connection _onResult;
};

// Makes the process-wide instance when there is none, over the back-office
// client and the global board.
void checkVltCreditCreate();
// Drops the process-wide instance (the service's release); the next
// checkVltCreditCreate makes it again.
void releaseVltCredit();
// The data block constants the running terminal's next instance uses;
// empty: the built-in ones.
void setKioskCipherConstants(std::vector<uint32_t> constants);

// The services the next checkVltCreditCreate uses; tests give fakes. An
// empty function restores the running terminal's.
void setKioskServicesFactory(std::function<KioskServices()> factory);

}  // namespace board
