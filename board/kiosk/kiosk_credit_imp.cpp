#include "board/kiosk/kiosk_credit_imp.h"

#include <stdexcept>

#include "base/logging.h"
#include "board/kiosk/kiosk_data_block.h"
#include "board/memory/error_states.h"
#include "board/memory/x_memory_lock.h"
#include "engine/core/rng.h"
#include "net/backoffice/query_values.h"

namespace board {
namespace {

constexpr uint32_t kAllCredit = 0xFFFFFFFF;
constexpr uint32_t kLargestAmount = 0x7FFFFFFF;

bool isDone(uint8_t result) { return result == 1 || result == 3 || result == 7; }

uint64_t packedKey(const VltKey& key) {
    return uint64_t(key[0]) << 48 | uint64_t(key[1]) << 32 | uint64_t(key[2]) << 16 | key[3];
}

// The fields of a transfer as they are sent; the x_ fields are added for
// the first transfer only.
KioskTransfer transferOf(uint32_t in, uint32_t out, uint8_t source, bool check) {
    KioskTransfer transfer;
    transfer.in = static_cast<int32_t>(in);
    transfer.out = out == kAllCredit ? -1 : static_cast<int32_t>(out);
    transfer.source = source;
    transfer.check = check;
    return transfer;
}

// The kiosk error states of an open transfer's amounts: its in-amount, its
// out-amount (0 for all credit).
void recordSendFailure(XMemory& memory, const VltRecord& record) {
    if (record.pendingOut != 0)
        memory.setErrorState(kErrorKioskSendOut,
                             record.pendingOut == kAllCredit ? 0 : static_cast<int32_t>(record.pendingOut));
    if (record.pendingIn != 0)
        memory.setErrorState(kErrorKioskSendIn, static_cast<int32_t>(record.pendingIn));
}

// Releases the committing hold; an image that could not be stored is put
// back by the memory, and the step fails with the reason.
void commit(XMemory& memory, XMemoryLock& hold) {
    if (!hold.unlock())
        throw std::runtime_error(memory.lastSaveError());
}

}  // namespace

TKioskCreditImp::TKioskCreditImp(KioskServices services, std::function<void()> notify)
    : _services(std::move(services)), _notify(std::move(notify)) {}

XMemory& TKioskCreditImp::memory() { return _services.memory ? *_services.memory : XMemory::instance(); }

bool TKioskCreditImp::sendChanges(uint32_t in, uint32_t out, TCreditFrom source) {
    if ((in == 0 && out == 0 && source != TCreditFrom::Empty) || in > kLargestAmount ||
        (out > kLargestAmount && out != kAllCredit))
        return false;
    std::lock_guard guard(_mutex);
    settleFailedQuery();
    if (_current && _current->busy())
        return false;
    switch (memory().getMode()) {
        case 1:
        case 2: return bookAtOnce(in, out, source);
        case 3: break;
        default: return false;
    }
    if (!_services.sink)
        return false;
    const int32_t serial = _services.boardSerial ? _services.boardSerial() : 0;
    XMemory& m = memory();
    XMemoryLock hold(m, true);
    VltRecord record = m.vltRecord();
    if (record.sequence % 2 != 0 || record.pendingIn != 0 || record.pendingOut != 0)
        return false;
    const bool first = record.sequence == 0;
    VltKey key = m.vltKey();
    if (first) {
        for (uint16_t& word : key)
            if (word == 0)
                word = static_cast<uint16_t>(rng::randomInt(1, 65535));
        m.setVltKey(key);
    }
    record = {static_cast<uint8_t>(source), record.sequence + 1, in, out};
    m.setVltRecord(record);
    if (!hold.unlock())
        return false;  // not stored: the memory is back as it was, nothing is open
    KioskTransfer transfer = transferOf(in, out, record.pendingFrom, false);
    if (first) {
        transfer.key = packedKey(key);
        transfer.serial = serial;
    }
    send(std::move(transfer), record.sequence, key, serial);
    return true;
}

bool TKioskCreditImp::bookAtOnce(uint32_t in, uint32_t out, TCreditFrom source) {
    XMemory& m = memory();
    if (in != 0 && out != 0)
        return false;
    if (in != 0)
        return m.incCredit(in, source);
    if (out != 0)
        return m.decCredit(out == kAllCredit ? m.getCredit() : out, source);
    return true;  // the empty transfer has nothing to book
}

int TKioskCreditImp::sendWaited() {
    std::lock_guard guard(_mutex);
    settleFailedQuery();
    if (_current && _current->busy())
        return 2;
    const int32_t serial = _services.boardSerial ? _services.boardSerial() : 0;
    XMemory& m = memory();
    XMemoryLock hold(m, false);  // a re-send only reads the open transfer
    const VltRecord record = m.vltRecord();
    if (record.pendingIn == 0 && record.pendingOut == 0 && record.sequence % 2 == 0)
        return 0;
    // The data block is chained from the board's serial number: without the
    // board object the service could not read it, so the transfer waits.
    if (!m.hasBoard() || !_services.sink)
        return 2;
    const VltKey key = m.vltKey();
    hold.unlock();
    KioskTransfer transfer = transferOf(record.pendingIn, record.pendingOut, record.pendingFrom, true);
    if (record.sequence == 1) {
        transfer.key = packedKey(key);
        transfer.serial = serial;
    }
    send(std::move(transfer), record.sequence, key, serial);
    return 1;
}

void TKioskCreditImp::send(KioskTransfer transfer, int32_t sequence, const VltKey& key, int32_t serial) {
    transfer.data =
        encodeKioskData({transfer.source, transfer.in, transfer.out, sequence}, key, serial, _services.cipherConstants);
    _sent = transfer;
    _current = _services.sink->queue(encodeKioskParameter(transfer), _notify);
}

bool TKioskCreditImp::isBusy() {
    try {
        std::lock_guard guard(_mutex);
        settleFailedQuery();
        const uint8_t mode = memory().getMode();
        return mode != 1 && mode != 2 && _current != nullptr && _current->busy();
    } catch (const std::exception&) {
        return false;
    }
}

void TKioskCreditImp::frameUpdate() {
    try {
        std::lock_guard guard(_mutex);
        settleFailedQuery();
    } catch (const std::exception& e) {
        base::logging::logFormattedError("vlt error: %s", e.what());
    }
}

void TKioskCreditImp::settleFailedQuery() {
    if (!_current || _current->busy() || !_current->failed())
        return;
    const std::string cause = _current->failure();
    _current.reset();
    base::logging::logFormattedError("vlt error: query failed: %s", cause.c_str());
    try {
        XMemory& m = memory();
        XMemoryLock hold(m, true);
        recordSendFailure(m, m.vltRecord());
        commit(m, hold);
    } catch (const std::exception& e) {
        base::logging::logFormattedError("vlt error: %s", e.what());
    }
}

void TKioskCreditImp::onResult() {
    std::lock_guard guard(_mutex);
    try {
        handleReply();
    } catch (const std::exception& e) {
        base::logging::logFormattedError("vlt error: %s", e.what());
        memory().setErrorState(kErrorVltInternal, 1);
    }
}

void TKioskCreditImp::handleReply() {
    if (!_current)
        throw std::logic_error("no result");
    if (_current->busy()) {
        vek::logError("no result");
        throw std::logic_error("no result");
    }
    if (_current->failed()) {
        vek::logError("query error");
        throw std::logic_error("query error");
    }
    _reply = decodeKioskReply(_current->resultData());
    _current.reset();
    const KioskReply& reply = _reply;
    const bool done = isDone(reply.result);
    if (done) {
        if (reply.in != static_cast<uint32_t>(_sent.in))
            throw std::logic_error("vlt in");
        if (_sent.out != -1 && reply.out != static_cast<uint32_t>(_sent.out))
            throw std::logic_error("vlt out");
        // The booking lends the balance the out-amount plus one; 0xFFFFFFFF
        // (all credit's -1 sent back) is no amount and would wrap it to 0.
        if (reply.out == kAllCredit)
            throw std::logic_error("vlt out");
    }
    if (reply.check != _sent.check)
        throw std::logic_error("vlt check");
    if (reply.source != _sent.source)
        throw std::logic_error("vlt from");
    XMemory& m = memory();
    if (done) {
        VltRecord record;
        {
            XMemoryLock read(m, false);
            record = m.vltRecord();
        }
        if ((_sent.out != -1 && reply.out != record.pendingOut) || reply.in != record.pendingIn ||
            reply.source != record.pendingFrom)
            m.setErrorState(kErrorVltTransfer, 1);
    }
    XMemoryLock hold(m, true);
    if (reply.result == 0 || reply.result > 7)
        throw std::runtime_error("wrong result");
    VltRecord record = m.vltRecord();
    if (done) {
        bookConfirmed(record, reply);
        ++record.sequence;
    } else {
        recordSendFailure(m, record);
        --record.sequence;  // the next transfer takes the same odd number again
    }
    record.pendingIn = 0;
    record.pendingOut = 0;
    m.setVltRecord(record);
    commit(m, hold);
}

// Books what the service confirmed: the meters and events of the in- and
// out-amounts, with the balance left as it was (the service has moved the
// money itself). A booking the memory refuses is recorded as the kiosk
// error state of its direction with its amount, so the confirmed money is
// never silently lost from the meters.
void TKioskCreditImp::bookConfirmed(const VltRecord& record, const KioskReply& reply) {
    XMemory& m = memory();
    const size_t creditAt = layout::kCredit.at(layout::credit::kCredit);
    const auto balance = layout::get<uint32_t>(m.image(), creditAt);
    layout::put<uint32_t>(m.image(), creditAt, reply.out + 1);
    const auto from = static_cast<TCreditFrom>(record.pendingFrom);
    bool inBooked = true, outBooked = true;
    try {
        if (record.pendingIn != 0)
            inBooked = m.incCredit(record.pendingIn, from);
        if (record.pendingOut != 0 && reply.out != 0)
            outBooked = m.decCredit(reply.out, from);
    } catch (...) {
        layout::put<uint32_t>(m.image(), creditAt, balance);
        throw;
    }
    layout::put<uint32_t>(m.image(), creditAt, balance);
    if (!inBooked)
        m.setErrorState(kErrorKioskSendIn, static_cast<int32_t>(record.pendingIn));
    if (!outBooked)
        m.setErrorState(kErrorKioskSendOut, static_cast<int32_t>(reply.out));
}

}  // namespace board
