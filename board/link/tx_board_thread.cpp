// The board thread: connections, and the turns of one connection.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "board/link/board_packet.h"
#include "board/link/tx_board.h"
#include "board/memory/memory_layout.h"
#include "board/memory/x_memory.h"
#include "board/memory/x_memory_lock.h"

namespace board {
namespace {

constexpr uint8_t kSerialRegister = 2;
constexpr uint8_t kFormatRegister = 1;
constexpr int kReads = 3;
constexpr uint32_t kReadGapMs = 10;
constexpr uint32_t kErrorTurnPauseMs = 100;
constexpr uint32_t kConnectionPauseMs = 5;
// Idle time grows only while it is at or below this, and one step adds at most this much, so it
// stops at 1999998 or less and cannot overflow.
constexpr int32_t kIdleCeiling = 999999;
constexpr uint32_t kInputBits = 0xFFFFFF;


}  // namespace

// What one turn keeps between its steps.
struct TX_Board::Turn {
    std::vector<spTX_BoardQuery> answers;  // sent, waiting for an answer record
    std::vector<spTX_BoardQuery> plain;    // sent, done when the reply comes
    // Index of the next entry of answers to be matched: answer records are paired with queries
    // purely by order.
    size_t answered = 0;
    uint32_t sentTime = 0;
    bool heartbeat = false;
    bool sasArrived = false;
};

void TX_Board::threadExecute() {
    auto link = _setup.makeLink();
    link->setPause(_setup.clock.pause);
    // A stop ends the search between connections, never a connection's
    // turns: those end with running (stop()), after the last image writes.
    for (;;) {
        // A short pause before each connection. After the image was loaded
        // a failure is final for this board object (reconnecting would load
        // the RAM over newer bookings): the pause lasts while its error does.
        do {
            // Leaves only the pause loop; the same test below it then ends the search.
            if (searchEnds())
                break;
            pauseUnlessStopping(kConnectionPauseMs);
        } while (_loaded && errorCode() != 0);
        if (searchEnds())
            break;
        // Once the image is loaded an error is never cleared here, which is what keeps the pause
        // loop above waiting on it.
        if (!_loaded) {
            std::lock_guard hold(_mutex);
            _errorCode = 0;
        }
        try {
            connection(*link);
        } catch (const std::exception& e) {
            {
                // The first error wins: an exception that follows an error already stored does not
                // replace it or its text.
                std::lock_guard hold(_mutex);
                if (_errorCode == 0) {
                    const std::string text = e.what();
                    storeError(kBoardException, &text);
                }
            }
            pauseUnlessStopping(_setup.searchPauseMs);
        }
    }
    link->close();
}

void TX_Board::queueConnectionStart() {
    addRegisterRead(kSerialRegister, [this](const TX_BoardQuery& q) {
        // Low byte first: a reply of 0x34 0x12 gives 0x1234. A reply of another length leaves
        // _serial as it was.
        if (q.reply().size() == 2)
            _serial = uint32_t(q.reply()[0]) | uint32_t(q.reply()[1]) << 8;
    });
    addRegisterRead(kFormatRegister, [this](const TX_BoardQuery& q) {
        // Only an explicit "not formatted" may lead to formatting, which
        // zeroes the accounting memory; anything else is no answer.
        if (q.reply().size() != 1 || q.reply()[0] > 1)
            _format = Format::Malformed;
        else
            _format = q.reply()[0] == 1 ? Format::Formatted : Format::NotFormatted;
    });
    addImageLoad();
}

// Runs turns until one fails or _running goes false. A failed turn returns at once, without the
// flush; only a stop goes on to flushAtStop.
void TX_Board::connection(TX_BoardLink& link) {
    {
        std::lock_guard hold(_mutex);
        _inputWord = 0;
    }
    link.identify();
    {
        std::lock_guard hold(_mutex);
        _name = link.boardName();
        _format = Format::Unknown;
    }
    queueConnectionStart();
    {
        std::lock_guard hold(_sasLock);
        _receiveIdle = kIdleStart;
    }
    _sequence = 0;
    // Matches the _inputWord zeroed above, so a new connection reports no input change until the
    // board sends a word other than 0.
    _seenInput = 0;
    // No SAS record is sent until the board has reported its credit on this connection.
    _sasCredit = 0;
    _lastTick = tick();
    Turn turn;
    struct ClearSerial {
        TX_Board& board;
        ~ClearSerial() { board._serial = 0; }
    };
    while (_running)
        if (!runTurn(link, turn))
            return;
    // Made only after the loop, so _serial is zeroed when a stop ends the connection, even if the
    // flush throws, and not when a turn fails.
    ClearSerial clear{*this};
    flushAtStop(link, turn);
}

// One exchange with the board: collect records into one area, write it, read the reply, then act
// on its records. False ends the connection.
bool TX_Board::runTurn(TX_BoardLink& link, Turn& turn) {
    const uint32_t now = tick();
    // Unsigned subtraction stays right when the tick wraps: 5 - 0xFFFFFFFB is 10.
    const uint32_t elapsed = now - _lastTick;
    _lastTick = now;
    turn = Turn{};
    if (errorCode() != 0) {
        pauseUnlessStopping(kErrorTurnPauseMs);
        return false;
    }
    takeSnapshot();

    uint32_t input;
    bool ready;
    std::function<void(uint32_t, uint32_t)> inputChange;
    {
        std::lock_guard hold(_mutex);
        input = _inputWord;
        ready = _ready;
        // Copied so that the callback runs below without _mutex held.
        inputChange = _inputChange;
    }
    if (input != _seenInput) {
        if (ready && inputChange)
            inputChange(_seenInput, input);
        // Updated even when nobody was told, so changes seen before the board is ready are dropped
        // rather than reported later.
        _seenInput = input;
    }

    std::vector<uint8_t> area;
    area.reserve(packet::kMaxArea);
    ++_sequence;
    turn.sentTime = _setup.clock.sdlTicks();
    uint8_t heartbeat[8];
    layout::putLe32(heartbeat, _sequence);
    layout::putLe32(heartbeat + 4, turn.sentTime);
    packet::appendRecord(area, packet::kHeartbeat, heartbeat);

    if (ready && _tick.slotCount() > 0) {
        XMemoryLock hold(*_memory, false, true);
        // If another thread holds the memory, this turn skips the tick instead of waiting. The
        // tick comes before _outputWord is read, so an output bit that a slot changes there goes
        // out in this same turn.
        if (hold.try_lock()) {
            _tick.emit();
            hold.unlock(false);
        }
    }

    {
        std::lock_guard hold(_mutex);
        uint32_t outputs = _outputWord.load();
        if (_lampBits)
            outputs |= _lampBits(_setup.clock.sdlTicks());
        // The low 24 bits, lowest byte first: bit 12 alone gives the bytes 0x00, 0x10, 0x00.
        const uint8_t bytes[3] = {uint8_t(outputs), uint8_t(outputs >> 8), uint8_t(outputs >> 16)};
        packet::appendRecord(area, packet::kOutputs, bytes);
    }

    if (_sasCredit > 0) {
        std::vector<uint8_t> groups;
        {
            std::lock_guard hold(_sasLock);
            if (!_sasTransmit.empty())
                groups = packet::packSasGroups(_sasTransmit, packet::sasRoom(_sasCredit));
        }
        if (!groups.empty())
            packet::appendRecord(area, packet::kSas, groups);
    }
    {
        std::lock_guard hold(_sasLock);
        // Trimmed once per turn, before the reply is read, so the queue may exceed kReceiveKept
        // until the next turn.
        while (_sasReceive.size() > kReceiveKept)
            _sasReceive.pop_front();
    }

    float progress = -1;
    {
        std::lock_guard hold(_mutex);
        // Queries get the room that the heartbeat, outputs and SAS records leave. The first one
        // that does not fit stops the loop, so a smaller one behind it cannot overtake it.
        while (!_queue.empty() && area.size() + _queue.front()->_request.size() <= packet::kMaxArea) {
            spTX_BoardQuery query = std::move(_queue.front());
            _queue.pop_front();
            query->_state = TX_BoardQuery::kSent;
            if (query->_progress >= 0)
                progress = query->_progress;
            area.insert(area.end(), query->_request.begin(), query->_request.end());
            (query->expectsReply() ? turn.answers : turn.plain).push_back(std::move(query));
        }
    }
    // Catches an error stored since the check at the top of the turn, before anything is written.
    if (errorCode() != 0)
        return false;

    const std::vector<uint8_t> out = packet::encode(area, _setup.keys.packetRounds);
    if (link.bulkWrite(out.data(), out.size()) < out.size()) {
        setError(kBoardShortWrite);
        return false;
    }
    uint8_t reply[packet::kMaxReply];
    size_t received = 0;
    // The gap is skipped after the last read, so an unanswered turn adds at most two pauses, 20
    // ms, to the reads themselves.
    for (int i = 0; i < kReads && received == 0; ++i) {
        received = link.bulkRead(reply, sizeof reply);
        if (received == 0 && i + 1 < kReads)
            _setup.clock.pause(kReadGapMs);
    }
    std::span<const uint8_t> records;
    if (received < 3 || !packet::decode({reply, received}, _setup.keys.packetRounds, records)) {
        setError(kBoardNoReply);
        return false;
    }
    {
        std::lock_guard hold(_mutex);
        // Published only after a reply was decoded; when several queries in the turn carry a
        // progress, the last one counts.
        if (progress >= 0)
            _loadProgress = progress;
        // Marked done before the records are handled, while their callbacks wait until after, so
        // answer callbacks run before plain ones.
        for (const auto& query : turn.plain)
            query->_state = TX_BoardQuery::kDone;
    }
    handleRecords(turn, records);
    // The turn still finishes and returns true; the next one finds the error at its start, pauses
    // and returns false.
    if (!turn.heartbeat)
        setError(kBoardNoHeartbeat);
    {
        std::lock_guard hold(_mutex);
        for (const auto& query : turn.plain)
            if (query->_callback)
                query->_callback(*query);
    }
    turn.plain.clear();
    turn.answers.clear();
    if (!turn.sasArrived) {
        std::lock_guard hold(_sasLock);
        // elapsed runs from the start of the previous turn to the start of this one.
        if (_receiveIdle <= kIdleCeiling)
            _receiveIdle += int32_t(std::min<uint32_t>(elapsed, kIdleCeiling));
    }
    ++_turns;
    return true;
}

void TX_Board::handleRecords(Turn& turn, std::span<const uint8_t> area) {
    packet::forEachRecord(area, [&](uint8_t type, std::span<const uint8_t> payload) {
        switch (type) {
        case packet::kInputs:
            if (payload.size() == 3) {
                std::lock_guard hold(_mutex);
                _inputWord = (uint32_t(payload[0]) | uint32_t(payload[1]) << 8 | uint32_t(payload[2]) << 16) & kInputBits;
            }
            break;
        case packet::kImage:
            handleImageChunk(payload);
            break;
        case packet::kPassword:
        case packet::kRegister:
            handleAnswer(turn, payload);
            break;
        case packet::kHeartbeat:
            // The board must answer with our number plus one and echo the send time. That number
            // is then kept, so good turns send 1, 3, 5 and get 2, 4, 6.
            if (payload.size() == 8 && layout::getLe32(payload.data()) == _sequence + 1 && layout::getLe32(payload.data() + 4) == turn.sentTime) {
                _sequence = layout::getLe32(payload.data());
                turn.heartbeat = true;
            } else {
                _sequence = 0;
            }
            break;
        case packet::kSas:
            if (payload.size() >= 2) {
                _sasCredit = payload[0];
                // Byte 0 is the credit, byte 1 the announced length. The length is cut to what is
                // there: 6 announced in a 5-byte payload gives 3.
                const size_t count = std::min<size_t>(payload[1], payload.size() - 2);
                if (payload[1] > 0) {
                    std::lock_guard hold(_sasLock);
                    packet::unpackSasGroups(payload.subspan(2, count), _sasReceive);
                    _receiveIdle = 0;
                    turn.sasArrived = true;
                }
            }
            break;
        default:
            break;  // counter increments and unknown records
        }
    });
}

// Gives the payload to the oldest unanswered query of this turn. The callback runs with _mutex
// held.
void TX_Board::handleAnswer(Turn& turn, std::span<const uint8_t> payload) {
    std::lock_guard hold(_mutex);
    // The exception passes through runTurn and connection to threadExecute, which stores it as the
    // error; unwinding frees _mutex first, so the handler can lock it.
    if (turn.answered >= turn.answers.size())
        throw std::out_of_range("board answer without a query");
    TX_BoardQuery& query = *turn.answers[turn.answered++];
    query._reply.assign(payload.begin(), payload.end());
    query._state = TX_BoardQuery::kDone;
    if (query._callback)
        query._callback(query);
}

bool TX_Board::imageWritesPending() const {
    {
        // Released before _mutex is taken, so the two locks are never held together here.
        std::lock_guard waiting(_snapshotMutex);
        if (_snapshotWaiting || _snapshotTaken)
            return true;
    }
    std::lock_guard hold(_mutex);
    return std::any_of(_queue.begin(), _queue.end(), [](const spTX_BoardQuery& q) {
        // An image request of two bytes or fewer does not count as a write.
        return q->_request[0] == packet::kImage && q->_request.size() > 2;
    });
}

// Keeps running turns after a stop until no image write is pending, a turn fails or flushMs has
// passed. The time is checked only between turns, so the last one may overrun it.
void TX_Board::flushAtStop(TX_BoardLink& link, Turn& turn) {
    if (!_loaded || errorCode() != 0)
        return;
    const uint32_t began = tick();
    for (;;) {
        // Comes before the test, so that the decision rests on the latest snapshot state.
        takeSnapshot();
        if (!imageWritesPending() || tick() - began >= _setup.flushMs)
            return;
        if (!runTurn(link, turn))
            return;
    }
}

}  // namespace board
