// The board object: its queries, status, SAS queues, the accounting
// memory's hand-over and the process-wide board.
#include "board/link/tx_board.h"

#include <stdexcept>

#include "board/link/board_cabinet.h"
#include "board/link/board_packet.h"
#include "board/memory/x_memory.h"

namespace board {
namespace {

// A larger request could never leave the front of the queue and would hold
// back every request behind it, image writes included.
constexpr size_t kMaxPayload = packet::kMaxArea - packet::kFixedRecords - 2;
constexpr uint8_t kPasswordCheck = 0, kPasswordChange = 1;
constexpr uint8_t kPasswordSlots = 3;
// The slot is added to these bases: slots 0 to 2 give 17 to 19 for changes and 20 to 22 for
// checks, so a fourth slot would make the ranges overlap.
constexpr uint8_t kCheckEvent = 20, kChangeEvent = 17;

// Low byte first: 0x01020304 is appended as 04 03 02 01.
void putLe32(std::vector<uint8_t>& bytes, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(uint8_t(v >> (8 * i)));
}

}  // namespace

BoardSetup BoardSetup::standard(const base::BoardLinkParams& keys) {
    BoardSetup setup;
    setup.makeLink = makeLibusbBoardLink;
    setup.memory = &XMemory::instance();
    setup.clock = BoardClock::system();
    setup.keys = keys;
    return setup;
}

// The memory is read from _setup, not from the parameter, which has been moved from by then. This
// relies on _setup being declared before _memory.
TX_Board::TX_Board(BoardSetup setup)
    : _setup(std::move(setup)), _memory(_setup.memory ? _setup.memory : &XMemory::instance()) {}

// The thread works on this object's members, so it must be joined before they are destroyed.
TX_Board::~TX_Board() { stop(); }

// The board must already be owned by a shared_ptr, or shared_from_this() throws. Call stop()
// before starting again: assigning over a joinable std::thread ends the program.
bool TX_Board::start() {
    _running = true;
    _stopping.clear();
    // Connected before the thread runs, because the image check on that thread ends in a hand-over
    // that has to find the board.
    _memory->setBoard(shared_from_this());
    _thread = std::thread([this] { threadExecute(); });
    return true;
}

void TX_Board::stop() {
    _running = false;
    _stopping.set();
    // A second stop() finds nothing to join. The memory is disconnected only after the join, so
    // commits made while the thread finishes still reach the board.
    if (_thread.joinable()) {
        _thread.join();
        _memory->setBoard(nullptr);
    }
}

void TX_Board::requestStop() { _stopping.set(); }

void TX_Board::pauseUnlessStopping(uint32_t ms) { _setup.clock.pauseUnlessStopped(ms, _stopping); }

// Never returns 0: a clock reading of 0 becomes 0xFFFFFFFF, the value just before it in unsigned
// arithmetic, so a measured difference is off by 1 ms at most.
uint32_t TX_Board::tick() const {
    const uint32_t t = _setup.clock.tickMs();
    return t == 0 ? 0xFFFFFFFF : t;
}

// --- queries -------------------------------------------------------------------

spTX_BoardQuery TX_Board::addQuery(uint8_t type, std::vector<uint8_t> payload, float progress,
                                   TX_BoardQuery::Callback callback) {
    if (payload.size() > kMaxPayload)
        throw std::invalid_argument("board request too long");
    auto query = std::make_shared<TX_BoardQuery>(this, type, std::move(payload), progress);
    query->_callback = std::move(callback);
    // The push and the state change share one hold of the mutex, so the thread cannot take the
    // query and have its later state overwritten by kQueued.
    std::lock_guard hold(_mutex);
    _queue.push_back(query);
    query->_state = TX_BoardQuery::kQueued;
    return query;
}

spTX_BoardQuery TX_Board::addRegisterRead(uint8_t reg, TX_BoardQuery::Callback callback) {
    return addQuery(packet::kRegister, {reg, 0}, -1.0f, std::move(callback));
}

spTX_BoardQuery TX_Board::addRegisterWrite(uint8_t reg, std::span<const uint8_t> bytes,
                                           TX_BoardQuery::Callback callback) {
    // With three leading bytes, at most 51 of the 54 allowed remain for data. addQuery() refuses
    // anything longer, so a count cut to eight bits is never sent.
    std::vector<uint8_t> payload{reg, 1, uint8_t(bytes.size())};
    payload.insert(payload.end(), bytes.begin(), bytes.end());
    return addQuery(packet::kRegister, std::move(payload), -1.0f, std::move(callback));
}

// Loading and writing share one record type; the empty payload is what makes this a load.
spTX_BoardQuery TX_Board::addImageLoad() { return addQuery(packet::kImage, {}); }

spTX_BoardQuery TX_Board::addImageWrite(uint16_t offset, std::span<const uint8_t> bytes, float progress) {
    // The offset goes low byte first, then the count: four bytes at 0x0123 start with 23 01 04,
    // the layout handleImageChunk() reads.
    std::vector<uint8_t> payload{uint8_t(offset), uint8_t(offset >> 8), uint8_t(bytes.size())};
    payload.insert(payload.end(), bytes.begin(), bytes.end());
    return addQuery(packet::kImage, std::move(payload), progress);
}

spTX_BoardQuery TX_Board::checkPassword(uint8_t slot, uint32_t password) {
    std::vector<uint8_t> payload{kPasswordCheck, slot};
    putLe32(payload, password);
    // The lambda keeps a bare this, so the query's callback must not run after the board is gone.
    // A slot above 2 is still sent to the board but logs nothing.
    return addQuery(packet::kPassword, std::move(payload), -1.0f, [this, slot](const TX_BoardQuery& q) {
        if (slot < kPasswordSlots && !q.reply().empty() && q.reply()[0] == 1)
            _memory->logEvent(uint8_t(kCheckEvent + slot), 1);
    });
}

spTX_BoardQuery TX_Board::changePassword(uint8_t slot, uint32_t first, uint32_t second) {
    std::vector<uint8_t> payload{kPasswordChange, slot};
    putLe32(payload, first);
    putLe32(payload, second);
    return addQuery(packet::kPassword, std::move(payload), -1.0f, [this, slot](const TX_BoardQuery& q) {
        if (slot < kPasswordSlots && !q.reply().empty() && q.reply()[0] == 1)
            _memory->logEvent(uint8_t(kChangeEvent + slot), 1);
    });
}

size_t TX_Board::queuedQueries() const {
    std::lock_guard hold(_mutex);
    return _queue.size();
}

// --- status ----------------------------------------------------------------------

std::string TX_Board::getName() const {
    std::lock_guard hold(_mutex);
    return _name;
}

float TX_Board::getLoadProgress(bool& ready) const {
    std::lock_guard hold(_mutex);
    ready = _ready;
    return _loadProgress;
}

// An error code makes the board not ready although _ready stays true, so sasWrite() refuses items
// until the code is back to 0.
bool TX_Board::isReady() const {
    std::lock_guard hold(_mutex);
    return _serial.load() != 0 && _ready && _errorCode == 0;
}

int32_t TX_Board::errorCode() const {
    std::lock_guard hold(_mutex);
    return _errorCode;
}

std::string TX_Board::errorMessage() const {
    std::lock_guard hold(_mutex);
    return _errorMessage;
}

BoardStatus TX_Board::status() const {
    BoardStatus status;
    readStatus(status);
    return status;
}

void TX_Board::readStatus(BoardStatus& into) const {
    std::lock_guard hold(_mutex);
    into.errorCode = _errorCode;
    into.errorMessage.assign(_errorMessage);
    into.serialNumber = _serial.load();
    into.loadProgress = _loadProgress;
    into.ready = _ready;
}

void TX_Board::setError(int32_t code) {
    std::lock_guard hold(_mutex);
    _errorCode = code;
    // Before the image is ready only the code is kept. Afterwards the memory is told while the
    // board mutex is held, which is the permitted lock order; code 2 arrives there as error 6 with
    // value 2.
    if (_ready)
        _memory->setMemoryError(6, "", code);
}

void TX_Board::storeError(int32_t code, const std::string* message) {
    // Text and code change under one hold, so readStatus() never pairs a new message with an old
    // code. setError() locks again, which needs the recursive mutex. A null message keeps the
    // previous text.
    std::lock_guard hold(_mutex);
    if (message)
        _errorMessage = *message;
    setError(code);
}

uint32_t TX_Board::inputWord() const {
    std::lock_guard hold(_mutex);
    return _inputWord;
}

void TX_Board::setInputChange(std::function<void(uint32_t, uint32_t)> handler) {
    std::lock_guard hold(_mutex);
    _inputChange = std::move(handler);
}

void TX_Board::setLampBits(std::function<uint32_t(uint32_t)> provider) {
    std::lock_guard hold(_mutex);
    _lampBits = std::move(provider);
}

// Each change is one atomic step, so callers on different threads cannot lose each other's bits.
void TX_Board::setOutputBits(uint32_t mask, bool on) {
    if (on)
        _outputWord.fetch_or(mask);
    else
        _outputWord.fetch_and(~mask);
}

// --- SAS -------------------------------------------------------------------------

int32_t TX_Board::receiveIdleTime() const {
    std::lock_guard hold(_sasLock);
    return _receiveIdle;
}

// The items go in as one batch or not at all. Room is checked before the batch, not for its size:
// with 511 waiting, 100 more are accepted and the queue grows to 611.
SasWriteResult TX_Board::sasWrite(std::span<const uint16_t> items, uint32_t maxWaitMs) {
    const uint32_t began = tick();
    for (;;) {
        if (!isReady())
            return SasWriteResult::NotReady;
        {
            // Held only for the try, not during the pause, so that the board thread can drain the
            // queue meanwhile.
            std::lock_guard hold(_sasLock);
            if (_sasTransmit.size() < kTransmitRoom) {
                _sasTransmit.insert(_sasTransmit.end(), items.begin(), items.end());
                return SasWriteResult::Queued;
            }
        }
        // The unsigned difference survives a clock wrap: from 0xFFFFFFF0 to 0x10 is 32 ms. A
        // maxWaitMs of 0 gives exactly one try.
        if (tick() - began >= maxWaitMs)
            return SasWriteResult::TimedOut;
        _setup.clock.pause(1);
    }
}

std::vector<uint16_t> TX_Board::sasRead(size_t max) {
    std::lock_guard hold(_sasLock);
    // Limits the count to what is there, so both ranges below stay valid; an empty queue gives an
    // empty result.
    const size_t count = std::min(max, _sasReceive.size());
    std::vector<uint16_t> items(_sasReceive.begin(), _sasReceive.begin() + long(count));
    _sasReceive.erase(_sasReceive.begin(), _sasReceive.begin() + long(count));
    return items;
}

void TX_Board::sasClear() {
    std::lock_guard hold(_sasLock);
    _sasReceive.clear();
    _sasTransmit.clear();
}

// --- the hand-over -----------------------------------------------------------------

void TX_Board::memEncrypt(XMemory& memory) {
    // No copy is kept before the RAM is loaded; if the memory already holds an accepted image,
    // imageReady() queues it itself. The lock must be released on this path too, since the caller
    // leaves that to this method.
    if (!_loaded) {
        memory.releaseHandOver();
        return;
    }
    // Copied while the memory lock is still held, so the snapshot is one consistent image; once
    // released, the next booking may change it.
    std::vector<uint8_t> copy(memory.image(), memory.image() + XMemory::kImageSize);
    memory.releaseHandOver();
    std::lock_guard hold(_snapshotMutex);
    _snapshot = std::move(copy);
    _snapshotWaiting = true;
}

// --- the process-wide board ----------------------------------------------------------

namespace {

std::mutex g_globalMutex;
spTX_Board g_global;
std::shared_ptr<const BoardSetup> g_setup;

}  // namespace

spTX_Board createGlobalXBoard() {
    std::unique_lock hold(g_globalMutex);
    if (g_global)
        return g_global;
    auto board = std::make_shared<TX_Board>(g_setup ? *g_setup : BoardSetup::standard());
    g_global = board;
    // Unlocked before attaching and starting, because g_globalMutex is not recursive and code run
    // from there may call globalXBoard(). Another caller can therefore receive the board shortly
    // before its thread runs.
    hold.unlock();
    attachBoardCabinet(board);
    board->start();
    return board;
}

spTX_Board globalXBoard() {
    std::lock_guard hold(g_globalMutex);
    return g_global;
}

void releaseGlobalXBoard() {
    spTX_Board board;
    {
        // Only the swap is locked. stop() joins the thread, and holding the mutex meanwhile would
        // deadlock if that thread asked for the global board. The local pointer keeps the board
        // alive until the cabinet is detached.
        std::lock_guard hold(g_globalMutex);
        board.swap(g_global);
    }
    if (board)
        board->stop();
    detachBoardCabinet();
}

void requestGlobalXBoardStop() {
    // The local shared_ptr keeps the board alive through the call even if it is released at the
    // same moment.
    if (const spTX_Board board = globalXBoard())
        board->requestStop();
}

void setGlobalBoardSetup(std::shared_ptr<const BoardSetup> setup) {
    std::lock_guard hold(g_globalMutex);
    g_setup = std::move(setup);
}

}  // namespace board
