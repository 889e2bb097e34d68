#pragma once
// A simulated game I/O board behind the board link's seam, behaving as its
// firmware does: the identification text and version, registers 1 (RAM
// formatted) and 2 (serial number), the 64 KiB RAM streamed as type-3
// chunks after a load request and written by type-3 records, password and
// register commands answered in order, the heartbeat echoed, the input
// word in every reply, SAS credit granted and SAS bytes in groups both
// ways, with the same cipher and CRC as the host. Faults are switched on by
// the tests. Any number of links (one per board thread) share one board, so
// its RAM outlives board objects as the real one's does.
//
// The fake clock moves only when the thread pauses or a turn is answered,
// so turns run as fast as the machine allows.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/params_settings.h"
#include "board/link/board_clock.h"
#include "board/link/board_link.h"
#include "board/link/board_ram.h"
#include "board/link/tx_board.h"

namespace board::testing {

class FakeBoardClock {
public:
    uint32_t now() const { return _now.load(); }
    void advance(uint32_t ms) { _now += ms; }
    // A clock for a board: pauses advance it and yield.
    BoardClock clock();

private:
    std::atomic<uint32_t> _now{1000};
};

class SimulatedBoard : public std::enable_shared_from_this<SimulatedBoard> {
public:
    explicit SimulatedBoard(base::BoardLinkParams keys = base::defaultBoardLinkParams());

    // --- what the board is -------------------------------------------------------
    void setAttached(bool attached);
    // The whole identification reply (default: the text, "3" and a zero byte).
    void setIdentReply(std::vector<uint8_t> reply);
    void setSerial(uint16_t serial);
    void setFormatted(bool formatted);
    // The register-1 answer instead of the formatted flag (any bytes), or
    // none at all when `drop`.
    void setFormatAnswer(std::optional<std::vector<uint8_t>> bytes, bool drop = false);
    void setInputWord(uint32_t word);
    void setPassword(uint8_t slot, uint32_t password);
    uint32_t password(uint8_t slot);
    void setSasCredit(uint8_t credit);
    // Items (byte, bit 8 the wake-up bit) the board has received on its SAS
    // line and passes to the host, up to 16 per reply.
    void deliverSas(std::vector<uint16_t> items);
    std::vector<uint16_t> sasFromHost();

    // --- faults ----------------------------------------------------------------
    void setSilent(bool silent);                 // no reply at all
    void setCorruptCrc(bool corrupt);            // every reply's CRC is wrong
    void setEchoSameSequence(bool same);         // heartbeat echo without the +1
    void setShortWrite(bool shortWrite);         // bulk writes report one byte less

    // --- moments to look at ------------------------------------------------------
    // The next opening of the board waits until releaseOpen(): the board
    // thread is then between two tries, with no error and no serial number.
    // True once the thread waits there (false after waitFor's time).
    bool holdNextOpen();
    void releaseOpen();
    void setExtraAnswer(bool extra);             // one more answer record than asked
    // After this many image record writes, further ones are lost (power cut).
    void cutImageWritesAfter(std::optional<size_t> count);

    // --- the RAM ---------------------------------------------------------------
    // Stores `image` as the accounting image of a bank with that generation,
    // enciphered for the current serial number, its sum valid or not.
    void writeBank(int bank, uint8_t generation, std::span<const uint8_t> image, bool validSum = true);
    // The accounting image a host would load now, or nothing ("Bad RAM CRC").
    std::optional<std::vector<uint8_t>> loadableImage();
    // The plain bank header: generation and whether the sum is valid.
    uint8_t bankGeneration(int bank);
    bool bankSumValid(int bank);

    // --- what the host sent ----------------------------------------------------
    uint32_t outputWord();
    size_t imageWrites();
    size_t packets();
    // The request records of every packet, heartbeat and outputs left out.
    std::vector<std::vector<std::vector<uint8_t>>> packetRequests();
    size_t opens();
    // Links closed: a board thread closes its link as it ends.
    size_t closes();

    // A link for one board thread; makes the thread's pauses and the board's
    // turns move the clock.
    std::unique_ptr<TX_BoardLink> makeLink();
    // A setup for a TX_Board that uses this board, the clock and `memory`.
    BoardSetup setup(XMemory& memory);

    FakeBoardClock& fakeClock() { return _clock; }
    const base::BoardLinkParams& keys() const { return _keys; }

    // Used by the links.
    bool open();
    void close();
    size_t write(const uint8_t* bytes, size_t length);
    size_t read(uint8_t* buffer, size_t capacity);

private:
    void handlePacket(std::span<const uint8_t> area, std::vector<uint8_t>& reply);
    RamKey ramKey() const { return {_keys.ramKeyWords, _serial}; }

    base::BoardLinkParams _keys;
    FakeBoardClock _clock;
    std::mutex _mutex;
    std::condition_variable _openReleased;
    bool _holdOpen = false, _openHeld = false;
    bool _attached = true;
    std::vector<uint8_t> _ident;
    uint16_t _serial = 0x1234;
    bool _formatted = true;
    std::optional<std::vector<uint8_t>> _formatAnswer;
    bool _dropFormatAnswer = false;
    uint32_t _inputs = 0;
    std::array<uint32_t, 3> _passwords{};
    uint8_t _sasCredit = 0;
    std::deque<uint16_t> _sasToHost;
    std::vector<uint16_t> _sasFromHost;
    bool _silent = false, _corruptCrc = false, _sameSequence = false, _shortWrite = false, _extraAnswer = false;
    std::optional<size_t> _cutAfter;
    std::vector<uint8_t> _ram;  // enciphered, as on the board
    bool _streaming = false;
    size_t _streamAt = 0;
    uint32_t _outputs = 0;
    size_t _imageWrites = 0;
    size_t _packets = 0;
    size_t _opens = 0;
    size_t _closes = 0;
    std::vector<std::vector<std::vector<uint8_t>>> _packetRequests;
    std::deque<std::vector<uint8_t>> _replies;
};

// Waits (polling, up to a generous bound) until `done` holds; false if it
// never did. For tests that wait for the board thread to move on.
bool waitFor(const std::function<bool()>& done);

}  // namespace board::testing
