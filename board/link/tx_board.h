#pragma once
// The driver of the game I/O board. One thread per board object keeps the
// board connected and talks to it in turns: every turn sends one packet
// (heartbeat, outputs, SAS bytes, as many queued requests as fit) and reads
// one reply (inputs, SAS bytes, RAM chunks, answers). Everything else talks
// to the board only through this object.
//
// The board holds the accounting memory in its RAM: at connection the
// thread loads the RAM, picks the valid bank and hands the image to the
// memory; afterwards every committed image reaches the board as a snapshot
// (the latest one wins) that the board thread alone compares, enciphers and
// queues as 16-byte record writes.
//
// Locks: the board mutex before the accounting memory's lock, never the
// other way round. The thread takes the memory lock without the board mutex
// only by try-lock (the tick), and the hand-over (memEncrypt) releases the
// memory lock before it touches anything of the board. The SAS lock is a
// lock of its own; the thread never holds it with the board mutex. So code
// that holds the memory lock (a tick slot, a booking) may read only what is
// atomic here (getSerialNumber, isConnected, outputWord, setOutputBits),
// never a status call that takes the board mutex.
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "base/params_settings.h"
#include "board/link/board_clock.h"
#include "board/link/board_link.h"
#include "board/link/board_ram.h"
#include "board/link/tx_board_query.h"
#include "board/memory/memory_board.h"
#include "board/memory/x_memory.h"
#include "engine/core/signal.h"

namespace board {

class XMemory;

// Error codes of the board (kept in the error code; 0 = none).
enum : int32_t {
    kBoardNoReply = 2,       // no reply after three reads, 1 or 2 bytes, or a bad CRC
    kBoardNoHeartbeat = 3,   // a reply without a valid heartbeat echo
    kBoardShortWrite = 16,   // the bulk write sent fewer bytes than the packet
    kBoardException = 17,    // any exception: USB, identification, RAM, protocol
};

// What a board is made with. standard() is the program's: libusb, the
// process's accounting memory, the system clock and the settings' keys.
struct BoardSetup {
    std::function<std::unique_ptr<TX_BoardLink>()> makeLink;
    XMemory* memory = nullptr;
    BoardClock clock;
    base::BoardLinkParams keys;
    // How long the thread keeps sending the image writes still queued when
    // the board is stopped.
    uint32_t flushMs = 2000;
    // How long the thread waits after a failed connection before it looks
    // for the board again; a stop ends the wait at once.
    uint32_t searchPauseMs = 1000;

    // The libusb link, the process-wide memory, the system clocks and the
    // key material given.
    static BoardSetup standard(const base::BoardLinkParams& keys = base::defaultBoardLinkParams());
};

// The status as scripts see it, read in one go.
struct BoardStatus {
    int32_t errorCode = 0;
    std::string errorMessage;
    uint32_t serialNumber = 0;
    float loadProgress = 0;
    bool ready = false;
};

enum class SasWriteResult { Queued, NotReady, TimedOut };

class TX_Board : public XMemoryBoard, public std::enable_shared_from_this<TX_Board> {
public:
    static constexpr size_t kReceiveKept = 1000;   // SAS items kept unread
    static constexpr size_t kTransmitRoom = 512;   // SAS items waiting to go out
    static constexpr int32_t kIdleStart = 1000000; // receive idle time at connection

    // Made stopped; start() runs the thread. The memory is connected to the
    // board by start() and disconnected by stop().
    explicit TX_Board(BoardSetup setup);
    // Stops the thread if it runs.
    ~TX_Board() override;
    TX_Board(const TX_Board&) = delete;
    TX_Board& operator=(const TX_Board&) = delete;

    // Connects the memory and starts the thread; true.
    bool start();
    // Clears running, lets the thread send what is left of the image writes
    // (within flushMs), joins it and disconnects the memory. Idempotent.
    void stop();
    // Ends the search for the board and every wait between tries at once,
    // and returns without waiting for the thread (the service's stop step).
    // A connected board goes on with its turns until stop(), so that what is
    // booked until then still reaches its RAM.
    void requestStop();

    // --- queries -------------------------------------------------------------
    // Appends one request; the callback, if any, is attached before the query
    // enters the queue. A payload over 54 bytes could never be sent and is
    // refused with std::invalid_argument.
    spTX_BoardQuery addQuery(uint8_t type, std::vector<uint8_t> payload, float progress = -1.0f,
                             TX_BoardQuery::Callback callback = {});
    spTX_BoardQuery addRegisterRead(uint8_t reg, TX_BoardQuery::Callback callback = {});
    spTX_BoardQuery addRegisterWrite(uint8_t reg, std::span<const uint8_t> bytes,
                                     TX_BoardQuery::Callback callback = {});
    spTX_BoardQuery addImageLoad();
    spTX_BoardQuery addImageWrite(uint16_t offset, std::span<const uint8_t> bytes, float progress = -1.0f);
    // Password slots 0 to 2; an accepted check logs event 20 + slot, an
    // accepted change 17 + slot (value 1). The answer's first byte tells.
    spTX_BoardQuery checkPassword(uint8_t slot, uint32_t password);
    spTX_BoardQuery changePassword(uint8_t slot, uint32_t first, uint32_t second);
    // Queries waiting to be sent.
    size_t queuedQueries() const;
    // A committed image not yet turned into record writes, or record writes
    // not yet sent.
    bool imageWritesPending() const;

    // --- status (each under the board mutex unless said) ---------------------
    // The serial number is atomic: it may be read while holding the memory lock.
    bool isConnected() const { return getSerialNumber() != 0; }
    uint32_t getSerialNumber() const { return _serial.load(); }
    std::string getName() const;
    float getLoadProgress(bool& ready) const;
    bool isReady() const;
    int32_t errorCode() const;
    std::string errorMessage() const;
    BoardStatus status() const;
    // The same into a kept status: a caller polling every frame reuses the
    // message's storage instead of allocating a copy each time.
    void readStatus(BoardStatus& into) const;
    // Stores the code; once ready, also the memory error (code 6, the
    // board's code as value).
    void setError(int32_t code);

    // --- SAS pass-through ----------------------------------------------------
    // Held by callers that touch the queues directly.
    std::recursive_mutex& sasLock() { return _sasLock; }
    std::deque<uint16_t>& sasReceiveQueue() { return _sasReceive; }
    std::deque<uint16_t>& sasTransmitQueue() { return _sasTransmit; }
    // Milliseconds since SAS bytes last arrived (under the SAS lock).
    int32_t receiveIdleTime() const;
    // Appends the items (bits 0-7 the byte, bit 8 the wake-up bit) once the
    // transmit queue holds fewer than 512, checking readiness at each try and
    // giving up after maxWaitMs: the caller's frame never hangs on a board
    // that stopped draining the queue.
    SasWriteResult sasWrite(std::span<const uint16_t> items, uint32_t maxWaitMs);
    // Takes up to `max` items from the front of the receive queue.
    std::vector<uint16_t> sasRead(size_t max);
    void sasClear();

    // --- where the cabinet keys, lamps and meters plug in --------------------
    // Emitted on the board thread once per turn while ready, with the
    // accounting memory lock held (taken by try-lock, released without commit).
    engine::Signal<>& tickSignal() { return _tick; }
    // Emitted on the board thread, board mutex held, when the image is ready.
    engine::Signal<>& readySignal() { return _readySignal; }
    // Emitted by frameUpdate() (the per-frame hook, main thread).
    engine::Signal<>& frameSignal() { return _frame; }
    void frameUpdate() { _frame.emit(); }
    // Bits 0-23 of the board's inputs (board mutex).
    uint32_t inputWord() const;
    // Called on the board thread, without the board mutex, when the input word
    // changed while ready (before: the word seen last). Set before start().
    void setInputChange(std::function<void(uint32_t before, uint32_t after)> handler);
    // Called on the board thread under the board mutex when the outputs are
    // composed; returns the lit lamp bits for that SDL tick. Set before start().
    void setLampBits(std::function<uint32_t(uint32_t sdlTicks)> provider);
    // The output bits that are not lamps (the meter pulses); atomic.
    uint32_t outputWord() const { return _outputWord.load(); }
    void setOutputBits(uint32_t mask, bool on);
    // The guard of the lamp state of the key classes, the input word and the
    // queries.
    std::recursive_mutex& boardMutex() const { return _mutex; }
    XMemory& memory() const { return *_memory; }
    const BoardClock& clock() const { return _setup.clock; }
    // The touch record the image's check handed back on the board thread,
    // once, for the main thread to apply; empty before and after.
    std::optional<TouchRecord> takeLoadedTouch();

    // --- the accounting memory's hand-over (XMemoryBoard) ---------------------
    // Copies the image, releases the memory lock, leaves the copy for the
    // board thread (replacing one it has not taken yet).
    void memEncrypt(XMemory& memory) override;

    // Counts of the turns run and of packets the thread wrote, for tests that
    // wait for the thread to move on.
    uint64_t turns() const { return _turns.load(); }

private:
    struct Turn;
    void threadExecute();
    void connection(TX_BoardLink& link);
    void queueConnectionStart();
    // False when the connection ends.
    bool runTurn(TX_BoardLink& link, Turn& turn);
    void handleRecords(Turn& turn, std::span<const uint8_t> area);
    void handleAnswer(Turn& turn, std::span<const uint8_t> payload);
    void handleImageChunk(std::span<const uint8_t> payload);
    void finishLoad();
    void imageReady();
    RamKey ramKey() const;
    void takeSnapshot();
    void flushAtStop(TX_BoardLink& link, Turn& turn);
    // A wait of the search, ended by requestStop() and stop().
    void pauseUnlessStopping(uint32_t ms);
    bool searchEnds() const { return !_running || _stopping.isSet(); }
    void storeError(int32_t code, const std::string* message);
    uint32_t tick() const;

    BoardSetup _setup;
    XMemory* _memory;
    std::atomic<uint32_t> _serial{0};
    std::string _name;
    BoardRam _ram;
    uint32_t _inputWord = 0;
    std::atomic<uint32_t> _outputWord{0};

    mutable std::recursive_mutex _sasLock;
    int32_t _receiveIdle = kIdleStart;
    std::deque<uint16_t> _sasReceive;
    std::deque<uint16_t> _sasTransmit;

    engine::Signal<> _tick;
    engine::Signal<> _readySignal;
    engine::Signal<> _frame;
    std::function<void(uint32_t, uint32_t)> _inputChange;
    std::function<uint32_t(uint32_t)> _lampBits;

    std::deque<spTX_BoardQuery> _queue;
    mutable std::recursive_mutex _mutex;
    float _loadProgress = 0;
    bool _ready = false;
    std::optional<TouchRecord> _loadedTouch;
    int32_t _errorCode = 0;
    std::string _errorMessage;
    // The register-1 answer of this connection: unknown until it came.
    enum class Format : uint8_t { Unknown, Formatted, NotFormatted, Malformed } _format = Format::Unknown;

    // The hand-over's copy, waiting for the board thread (latest wins).
    mutable std::mutex _snapshotMutex;
    std::vector<uint8_t> _snapshot;
    bool _snapshotWaiting = false;
    bool _snapshotTaken = false;  // taken, its writes not yet queued
    std::atomic<bool> _loaded{false};  // the RAM image is loaded: hand-overs count

    std::thread _thread;
    std::atomic<bool> _running{true};
    engine::StopFlag _stopping;  // set by requestStop() and stop()
    std::atomic<uint64_t> _turns{0};
    uint32_t _lastTick = 0;
    uint32_t _sequence = 0;
    uint32_t _seenInput = 0;
    uint8_t _sasCredit = 0;
};

using spTX_Board = std::shared_ptr<TX_Board>;

// The process-wide board: made and started on the first call (with the
// setup of setGlobalBoardSetup, else BoardSetup::standard()); later calls
// return it. The host's service list runs its frame step and its release
// (board_service.h).
spTX_Board createGlobalXBoard();
// The global board, empty before createGlobalXBoard and after release.
spTX_Board globalXBoard();
// Stops and empties the global board (the service's release).
void releaseGlobalXBoard();
// The global board's requestStop(), if there is one (the service's stop).
void requestGlobalXBoardStop();
// The setup the next createGlobalXBoard uses; null goes back to standard().
// The service's start sets it; tests give one with a simulated board.
void setGlobalBoardSetup(std::shared_ptr<const BoardSetup> setup);

}  // namespace board
