/*
 * Runs one worker thread that finds an SL500 reader, polls it for cards and answers requests
 * queued by other threads. Each request is queued with a result object; the worker takes the pairs
 * in order, talks to the reader, fills the result and finishes it last, which is what a polling
 * caller waits for. One mutex covers the queue, the connection, the card, the light and the
 * results' flags, and it is not held while the reader is being spoken to. A stop travels through
 * the worker as its own exception, so that it is not mistaken for a lost reader.
 */
#include "devices/rfid/rfid_thread.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <optional>
#include <thread>
#include <utility>

#include "base/logging.h"
#include "devices/rfid/rs232_channel.h"
#include "devices/rfid/sl500_reader.h"
#include "devices/serial/rs232_port.h"
#include "devices/serial/serial_port_lock.h"
#include "devices/worker/pause.h"

namespace devices {

bool RfidThreadResult::isBusy() const {
    std::lock_guard<std::mutex> lock(*_mutex);
    return _busy;
}

// Means something only once isBusy() is false: until then it reads false whatever the outcome will
// be.
bool RfidThreadResult::isError() const {
    std::lock_guard<std::mutex> lock(*_mutex);
    return _error;
}

// Both flags change under one lock, so a caller that sees busy cleared also sees the final error
// and whatever the worker put in the result before. It takes the mutex itself and must not be
// called with it held.
void RfidThreadResult::finish(bool error) {
    std::lock_guard<std::mutex> lock(*_mutex);
    _error = error;
    _busy = false;
}

namespace {

// The inheritance is private, so a handler for std::exception does not catch a stop; it needs a
// handler of its own.
class RfidThreadStopException : std::exception {};

// The virtual destructor also makes the type polymorphic, which the dynamic_casts in serve()
// depend on.
struct RfidThreadQuery {
    virtual ~RfidThreadQuery() = default;
};

struct RfidThreadQueryLight : RfidThreadQuery {
    uint8_t colour = 0;
    int32_t period = 0;
};

struct RfidThreadQueryBeep : RfidThreadQuery {
    uint8_t value = 0;
};

// The serial holds the card's raw bytes, not hex text, because sameCard() compares it directly
// with what the reader returned.
struct RfidCardQuery : RfidThreadQuery {
    std::string serial;
    std::string key;
    char keyType = 'A';
};

struct RfidThreadQueryRead : RfidCardQuery {
    std::vector<uint16_t> blocks;
};

struct RfidThreadQueryWrite : RfidCardQuery {
    std::vector<RfidWriteItem> items;
};

using QueryPair = std::pair<std::shared_ptr<RfidThreadQuery>, std::shared_ptr<RfidThreadResult>>;

constexpr uint32_t kScanPauseMs = 3000;
constexpr uint32_t kClaimRetryMs = 100;
constexpr uint32_t kFirstRetryPauseMs = 10;
constexpr uint32_t kLongestRetryPauseMs = 3000;
constexpr size_t kModelCapacity = 255;

// The cut to 32 bits wraps after about 49.7 days. Use it only for unsigned differences, which stay
// right across the wrap.
uint32_t tickMs() {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

}  // namespace

// Callers' threads queue requests, read the guarded state and may record a light; the worker alone
// uses the serial port.
class RfidThread_imp {
public:
    RfidThread_imp(std::string port, RfidSettings settings)
        : _configuredPort(std::move(port)), _settings(std::move(settings)), _thread([this] { execute(); }) {}

    // The order matters: the stop flag ends the worker's waits, the join guarantees that nobody
    // serves the queue any more, and only then are the leftovers failed, so that no caller polls a
    // busy result for ever.
    void stopAndJoin() {
        _stopping.set();
        if (_thread.joinable())
            _thread.join();
        for (const QueryPair& left : takeAll())
            left.second->finish(true);
    }

    // The result shares the reader's mutex, and the pair is queued under it; the caller gets the
    // result back still busy.
    template <class Result>
    std::shared_ptr<Result> post(std::shared_ptr<RfidThreadQuery> query) {
        auto result = std::make_shared<Result>(_mutex);
        std::lock_guard<std::mutex> lock(*_mutex);
        _queries.emplace_back(std::move(query), result);
        return result;
    }

    std::shared_ptr<RfidThreadResult> setLight(uint8_t colour, int32_t period);

private:
    friend class RfidThread;

    // Hands the whole queue over and releases the lock before returning, since finish() on each
    // entry takes the same lock.
    std::deque<QueryPair> takeAll() {
        std::lock_guard<std::mutex> lock(*_mutex);
        return std::exchange(_queries, {});
    }
    // Takes a single pair so that the lock is free again while the request is served, and callers
    // can go on queueing.
    std::optional<QueryPair> takeOne() {
        std::lock_guard<std::mutex> lock(*_mutex);
        if (_queries.empty())
            return std::nullopt;
        QueryPair next = std::move(_queries.front());
        _queries.pop_front();
        return next;
    }

    void check() { checkRunning<RfidThreadStopException>(_stopping); }
    void pause(uint32_t ms) { pauseOrStop<RfidThreadStopException>(_stopping, ms); }

    void execute();
    void connect();
    void scan();
    // Whether a reader answered on the port.
    bool session(const std::string& port);
    void pollCards(Sl500Reader& reader);
    void clearConnection();
    // Serves every queued query; without a reader only lights are recorded.
    void processQuery(Sl500Reader* reader);
    void serve(Sl500Reader* reader, const QueryPair& pair);
    bool serveRead(Sl500Reader& reader, const RfidThreadQueryRead& query, RfidThreadResultRead& result);
    bool serveWrite(Sl500Reader& reader, const RfidThreadQueryWrite& query, RfidThreadResultWrite& result);
    std::array<uint8_t, 6> keyOf(const RfidCardQuery& query) const;
    bool sameCard(const RfidCardQuery& query);
    // The colour to send, if it changes what is shown.
    std::optional<uint8_t> timedLightCheck();
    std::optional<uint8_t> recordLight(uint8_t colour, int32_t period);

    std::shared_ptr<std::mutex> _mutex = std::make_shared<std::mutex>();
    // Guarded by _mutex: the connection, the card, the queue and the light.
    std::string _model;
    std::string _portName;
    bool _connected = false;
    std::string _cardSerial;
    uint16_t _cardType = 0;
    std::deque<QueryPair> _queries;
    // The steady colour, to which the light returns after a timed one. The next field is the
    // colour last chosen for display, so the two differ while a timed colour is up.
    uint8_t _lightColour = 1;
    uint8_t _lightShown = 1;
    uint32_t _flashStart = 0;
    // Milliseconds left of a timed colour; zero or less means that none is running.
    int32_t _flashRemaining = -1;

    // The worker's own.
    uint32_t _retryPauseMs = kFirstRetryPauseMs;
    // Set by stopAndJoin(): ends every pause and stoppable read at once.
    engine::StopFlag _stopping;
    const std::string _configuredPort;
    const RfidSettings _settings;
    // Must stay the last member: the thread starts in the constructor and uses the others at once,
    // so they have to be initialised before it.
    std::thread _thread;
};

void RfidThread_imp::execute() {
    // Linux allows 15 characters for a thread name; a longer one is refused.
    pthread_setname_np(pthread_self(), "rfid reader");
    while (!_stopping.isSet()) {
        try {
            // Answers what was queued while no reader was connected, so that those requests do not
            // stay busy through a long search.
            processQuery(nullptr);
            check();
            pause(10);
            connect();
        } catch (const RfidThreadStopException&) {
            return;
        } catch (const std::exception&) {
        }
    }
}

// With a configured port this loops until a stop is thrown; with an empty one it makes a single
// search round and returns to execute().
void RfidThread_imp::connect() {
    if (_configuredPort.empty())
        return scan();
    SerialPortLock claim(_configuredPort);
    claim.tryLock(0);
    for (;;) {
        processQuery(nullptr);
        bool answered = false;
        try {
            answered = session(_configuredPort);
        } catch (const RfidThreadStopException&) {
            throw;
        } catch (const std::exception&) {
        }
        check();
        // A port without a reader (or one that is gone) is tried again after
        // a growing pause, never in a tight loop.
        _retryPauseMs = answered ? kFirstRetryPauseMs : std::min(_retryPauseMs * 2, kLongestRetryPauseMs);
        pause(_retryPauseMs);
    }
}

// One round over the candidates. The list is built anew each round, so a device plugged in later
// is found by the next one. When a port does have a reader, session() stays in it for as long as
// the connection lasts.
void RfidThread_imp::scan() {
    std::vector<std::string> names = _settings.scanPorts;
    if (names.empty())
        getSerialPortNames(names, _settings.deviceDirectory);
    while (!names.empty()) {
        processQuery(nullptr);
        SerialPortLock claim(names.front());
        uint8_t before = 0;
        // A port that cannot be claimed stays at the front of the list and is tried again after
        // 100 ms; the search does not move past it. Queued requests are still answered on each
        // turn.
        if (!claim.tryLock(kRfidSearchClaim, &before)) {
            check();
            pause(kClaimRetryMs);
            continue;
        }
        // A script's RS-232 port holds this device: it is not ours to probe.
        if (!(before & kSharedClaim)) {
            try {
                session(names.front());
            } catch (const RfidThreadStopException&) {
                throw;
            } catch (const std::exception&) {
            }
        }
        names.erase(names.begin());
        check();
    }
    check();
    pause(kScanPauseMs);
}

// Opens and sets up the port, asks for the model to learn whether an SL500 is there, and then
// polls until the reader is lost or the worker stops, both of which leave by exception. False
// means that the port did not open or nothing answered.
bool RfidThread_imp::session(const std::string& port) {
    processQuery(nullptr);
    rs232_t held;
    // With this set, rs232PortRead polls in 2 ms steps and fails as soon as a stop is asked for,
    // instead of sitting out its timeout.
    held.stopping = &_stopping;
    serial_set_device(held.port, port);
    held.claim.setPort(port);
    held.claim.tryLock(0);
    if (serial_open(held.port) != SERIAL_OK) {
        held.claim.release();
        return false;
    }
    throwUnlessOk(serial_set_baud(held.port, 4));
    throwUnlessOk(serial_set_data_bits(held.port, 3));
    throwUnlessOk(serial_set_parity(held.port, SERIAL_PARITY_NONE));
    throwUnlessOk(serial_set_stop_bits(held.port, 0));
    throwUnlessOk(serial_set_flow_control(held.port, SERIAL_FLOW_OFF));
    switchModemLinesOff(held.port);
    Sl500Port channel = rs232Channel(held);
    // Declared after the port and the channel, so it is destroyed before them; it holds a pointer
    // to the channel.
    std::unique_ptr<Sl500Reader, void (*)(Sl500Reader*)> reader(Sl500Reader::create(&channel), &Sl500Reader::destroy);
    if (!reader)
        return false;
    throwUnlessOk(serial_flush(held.port));
    uint8_t model[kModelCapacity];
    // Goes in as the buffer's capacity and comes back as the length of the answer, which is why it
    // is set again before the second attempt.
    size_t length = sizeof model;
    if (reader->getModel(length, model) != SL500_OK) {
        // A stop also makes the read fail, so it is ruled out first. Then stale bytes are flushed
        // and the model is asked for once more, so one garbled answer does not rule the port out.
        check();
        throwUnlessOk(serial_flush(held.port));
        length = sizeof model;
        if (reader->getModel(length, model) != SL500_OK)
            return false;
    }
    {
        std::lock_guard<std::mutex> lock(*_mutex);
        _model = length ? std::string(model, model + length) : "Unknown SL500";
        _portName = port;
        _connected = true;
    }
    LOG_INFO << "RFID reader " << _model << " on " << port;
    try {
        // Requests that arrived during the handshake are served before the first poll. No card is
        // known yet, so reads and writes among them fail.
        processQuery(reader.get());
        uint8_t colour;
        {
            std::lock_guard<std::mutex> lock(*_mutex);
            // What the newly connected reader is showing is unknown, so the steady colour is sent
            // without comparing, and the record is set to match.
            _lightShown = _lightColour;
            colour = _lightColour;
        }
        reader->setLight(colour);
        pollCards(*reader);
    } catch (const RfidThreadStopException&) {
        // Clearing comes before the last round of requests: with the card serial empty, sameCard()
        // turns down reads and writes, while lights and beeps are still tried.
        clearConnection();
        processQuery(reader.get());
        throw;
    } catch (const std::exception& error) {
        LOG_WARN << "RFID reader on " << port << " lost: " << error.what();
        clearConnection();
        processQuery(reader.get());
        throw;
    }
    return true;
}

// Each turn looks for a card, records its type and serial, and serves the queue while that card is
// still selected. Card requests depend on this order, because they act on whichever card is
// selected.
void RfidThread_imp::pollCards(Sl500Reader& reader) {
    while (!_stopping.isSet()) {
        uint16_t type = 0;
        const uint8_t rc = reader.request(type);
        // This status is taken as no card in the field, not as a fault: the card is forgotten and
        // polling goes on. Any other code except OK ends the session further down.
        if (rc == SL500_STATUS_ERROR) {
            {
                std::lock_guard<std::mutex> lock(*_mutex);
                _cardSerial.clear();
                _cardType = 0;
            }
            processQuery(&reader);
            check();
            continue;
        }
        // A stop makes the reader's calls fail too; checking first keeps that from being reported
        // as a lost reader.
        check();
        if (rc != SL500_OK)
            throw rf_error(rc);
        {
            std::lock_guard<std::mutex> lock(*_mutex);
            _cardType = type;
        }
        std::string serial;
        if (type == kCardUltralight) {
            uint8_t bytes[7];
            if (reader.selectUltralight(bytes) == SL500_OK)
                serial.assign(bytes, bytes + 7);
        } else {
            // Classic cards need two steps: anticollision yields the four serial bytes, and select
            // then addresses the card with them. If either fails, the serial stays empty and the
            // card counts as absent for requests.
            uint8_t bytes[4];
            if (reader.anticollision(bytes) == SL500_OK && reader.select(4, bytes) == SL500_OK)
                serial.assign(bytes, bytes + 4);
        }
        {
            std::lock_guard<std::mutex> lock(*_mutex);
            _cardSerial = serial;
        }
        processQuery(&reader);
        if (serial.empty()) {
            pause(10);
            continue;
        }
        // Halted only after the queue has been served, since the reads and writes need the card
        // still selected.
        reader.halt();
        pause(10);
        pause(10);
    }
    // The loop ends only once the stop flag is set, so this throws and the session leaves through
    // its stop handler.
    check();
}

// The light's fields are left alone on purpose: the steady colour outlives the connection and is
// sent again by the next session.
void RfidThread_imp::clearConnection() {
    std::lock_guard<std::mutex> lock(*_mutex);
    _model.clear();
    _portName.clear();
    _connected = false;
    _cardType = 0;
    _cardSerial.clear();
}

// Runs until the queue is empty. The timed light is looked at before each request, so a long queue
// does not hold up its end. An exception while serving fails that one request and the loop goes
// on; a stop fails it and is passed on.
void RfidThread_imp::processQuery(Sl500Reader* reader) {
    for (;;) {
        if (const std::optional<uint8_t> colour = timedLightCheck(); colour && reader)
            reader->setLight(*colour);
        std::optional<QueryPair> next = takeOne();
        if (!next)
            return;
        try {
            serve(reader, *next);
        } catch (const RfidThreadStopException&) {
            next->second->finish(true);
            throw;
        } catch (const std::exception&) {
            next->second->finish(true);
        }
    }
}

// Finishes the result on each path that returns; processQuery() does it for those that throw.
// Lights come first because they are the one request that succeeds without a reader.
void RfidThread_imp::serve(Sl500Reader* reader, const QueryPair& pair) {
    const RfidThreadQuery& query = *pair.first;
    if (const auto* light = dynamic_cast<const RfidThreadQueryLight*>(&query)) {
        if (const std::optional<uint8_t> colour = recordLight(light->colour, light->period); colour && reader)
            reader->setLight(*colour);
        pair.second->finish(false);
        return;
    }
    if (!reader) {
        pair.second->finish(true);
        return;
    }
    if (const auto* beep = dynamic_cast<const RfidThreadQueryBeep*>(&query)) {
        pair.second->finish(reader->beep(beep->value) != SL500_OK);
        return;
    }
    if (const auto* read = dynamic_cast<const RfidThreadQueryRead*>(&query)) {
        // read() and write() queue each query type with its matching result type. A mismatch would
        // throw std::bad_cast, which processQuery() turns into a failed result.
        auto& result = dynamic_cast<RfidThreadResultRead&>(*pair.second);
        // The serial is compared first, so nothing is sent to a card other than the one the caller
        // named. The list is filled without the lock; finish() then publishes it.
        pair.second->finish(!sameCard(*read) || !serveRead(*reader, *read, result));
        return;
    }
    if (const auto* write = dynamic_cast<const RfidThreadQueryWrite*>(&query)) {
        auto& result = dynamic_cast<RfidThreadResultWrite&>(*pair.second);
        pair.second->finish(!sameCard(*write) || !serveWrite(*reader, *write, result));
        return;
    }
    pair.second->finish(true);
}

// The test for empty keeps a request with an empty serial from matching when there is no card.
bool RfidThread_imp::sameCard(const RfidCardQuery& query) {
    std::lock_guard<std::mutex> lock(*_mutex);
    return !_cardSerial.empty() && _cardSerial == query.serial;
}

// Overlays the caller's key on the default from the left: a key of two bytes replaces bytes 0 and
// 1 and leaves 2 to 5 from the settings; an empty key leaves the default whole.
std::array<uint8_t, 6> RfidThread_imp::keyOf(const RfidCardQuery& query) const {
    std::array<uint8_t, 6> key = _settings.defaultKey;
    for (size_t i = 0; i < query.key.size() && i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(query.key[i]);
    return key;
}

namespace {

uint8_t modeOf(char keyType) { return keyType == 'B' ? kSl500KeyB : kSl500KeyA; }

// The type comes by reference so that it is read under the lock; passed by value, it would be
// copied before the lock is taken.
uint16_t cardTypeNow(const std::shared_ptr<std::mutex>& mutex, const uint16_t& type) {
    std::lock_guard<std::mutex> lock(*mutex);
    return type;
}

}  // namespace

// Adds one entry for each requested block, in the order asked, and goes on after a failed one, so
// the caller gets whatever could be read. A card of another type returns false with an empty list.
bool RfidThread_imp::serveRead(Sl500Reader& reader, const RfidThreadQueryRead& query, RfidThreadResultRead& result) {
    const uint16_t type = cardTypeNow(_mutex, _cardType);
    const bool classic = type == kCardMifare1k || type == kCardMifare4k;
    if (type != kCardUltralight && !classic)
        return false;
    const std::array<uint8_t, 6> key = keyOf(query);
    uint8_t keyBytes[6];
    std::copy(key.begin(), key.end(), keyBytes);
    int failures = 0;
    for (uint16_t n : query.blocks) {
        // The reader takes an 8-bit block number, and the cast would turn 300 into 44. Such a
        // block gets an empty entry without being sent, and does not count as a failure.
        if (classic && n > 255) {
            result.blocks.push_back({n, {}});
            continue;
        }
        if (classic)
            reader.authenticate(modeOf(query.keyType), static_cast<uint8_t>(n), keyBytes);
        // The buffer holds 16 bytes for Ultralight as well, so an entry that was read is 16 bytes
        // long on either card type.
        uint8_t data[16];
        if (reader.readBlock(static_cast<uint8_t>(n), data) == SL500_OK) {
            result.blocks.push_back({n, std::string(data, data + 16)});
        } else {
            result.blocks.push_back({n, {}});
            ++failures;
        }
    }
    return failures == 0;
}

// Cuts each item into the card's write units and numbers them upwards from the item's number. With
// 20 bytes for block 4 of a Classic card, block 4 gets 16 bytes and block 5 the other 4. A failed
// unit is noted and the rest are still written; an item without data adds no entry.
bool RfidThread_imp::serveWrite(Sl500Reader& reader, const RfidThreadQueryWrite& query, RfidThreadResultWrite& result) {
    const uint16_t type = cardTypeNow(_mutex, _cardType);
    const bool classic = type == kCardMifare1k || type == kCardMifare4k;
    if (type != kCardUltralight && !classic)
        return false;
    const size_t piece = classic ? 16 : 4;
    const std::array<uint8_t, 6> key = keyOf(query);
    uint8_t keyBytes[6];
    std::copy(key.begin(), key.end(), keyBytes);
    int failures = 0;
    for (const RfidWriteItem& item : query.items) {
        uint16_t number = item.number;
        for (size_t at = 0; at < item.data.size(); at += piece, ++number) {
            // Zeroed for each piece, so a short last piece is padded with zeros: 6 bytes for an
            // Ultralight fill one page and half of the next, whose last two bytes become zero.
            uint8_t bytes[16] = {};
            const size_t length = std::min(piece, item.data.size() - at);
            std::copy_n(item.data.begin() + static_cast<long>(at), length, bytes);
            const auto target = static_cast<uint8_t>(number);
            bool ok;
            if (classic) {
                reader.authenticate(modeOf(query.keyType), target, keyBytes);
                ok = reader.writeBlock(target, bytes) == SL500_OK;
            } else {
                const uint8_t page[4] = {bytes[0], bytes[1], bytes[2], bytes[3]};
                ok = reader.writeUltralightPage(target, page) == SL500_OK;
            }
            result.blocks.push_back({number, ok});
            failures += !ok;
        }
    }
    return failures == 0;
}

// Counts a timed colour down and returns the steady colour once, when the time is up. With 500 ms
// started at tick 1000, a check at 1200 leaves 300; one at 1510 leaves -10, and the steady colour
// is due. Nothing is returned if that colour is shown already.
std::optional<uint8_t> RfidThread_imp::timedLightCheck() {
    std::lock_guard<std::mutex> lock(*_mutex);
    if (_flashRemaining <= 0)
        return std::nullopt;
    const uint32_t now = tickMs();
    _flashRemaining -= static_cast<int32_t>(now - _flashStart);
    // Moved up at each check because the time passed so far has just been subtracted; otherwise it
    // would be counted twice.
    _flashStart = now;
    if (_flashRemaining > 0 || _lightColour == _lightShown)
        return std::nullopt;
    _lightShown = _lightColour;
    return _lightColour;
}

// A period of zero or less sets a new steady colour and cancels a running timed one. A positive
// period starts the countdown and leaves the steady colour as it was, to return to. The result is
// empty when the colour is on display already.
std::optional<uint8_t> RfidThread_imp::recordLight(uint8_t colour, int32_t period) {
    std::lock_guard<std::mutex> lock(*_mutex);
    if (period <= 0) {
        _lightColour = colour;
        _flashRemaining = -1;
    } else {
        _flashStart = tickMs();
        _flashRemaining = period;
    }
    if (colour == _lightShown)
        return std::nullopt;
    _lightShown = colour;
    return colour;
}

std::shared_ptr<RfidThreadResult> RfidThread_imp::setLight(uint8_t colour, int32_t period) {
    auto query = std::make_shared<RfidThreadQueryLight>();
    query->colour = colour;
    query->period = period;
    {
        std::lock_guard<std::mutex> lock(*_mutex);
        if (colour != _lightShown) {
            auto result = std::make_shared<RfidThreadResult>(_mutex);
            // Queued here and not through post(), which would lock the same non-recursive mutex
            // again and deadlock.
            _queries.emplace_back(query, result);
            return result;
        }
    }
    // The colour is shown already: recorded at once, nothing to send.
    recordLight(colour, period);
    auto result = std::make_shared<RfidThreadResult>(_mutex);
    result->finish(false);
    return result;
}

RfidThread::RfidThread(const std::string& port, RfidSettings settings)
    : _imp(std::make_unique<RfidThread_imp>(port, std::move(settings))) {}

// The worker must be joined before the implementation goes: destroying a std::thread that is still
// joinable ends the process.
RfidThread::~RfidThread() { _imp->stopAndJoin(); }

std::shared_ptr<RfidThreadResult> RfidThread::setLight(uint8_t colour, int32_t period) {
    return _imp->setLight(colour, period);
}

std::shared_ptr<RfidThreadResult> RfidThread::beep(uint8_t value) {
    auto query = std::make_shared<RfidThreadQueryBeep>();
    query->value = value;
    return _imp->post<RfidThreadResult>(query);
}

namespace {

// A key longer than the card's is refused at once.
template <class Result>
std::shared_ptr<Result> refused(const std::shared_ptr<std::mutex>& mutex) {
    // This result never enters the queue; it is finished before the caller receives it, so the
    // first poll already shows the error.
    auto result = std::make_shared<Result>(mutex);
    result->finish(true);
    return result;
}

template <class Query>
std::shared_ptr<Query> cardQuery(const std::string& serial, const std::string& key, char keyType) {
    auto query = std::make_shared<Query>();
    query->serial = serial;
    query->key = key;
    query->keyType = keyType;
    return query;
}

}  // namespace

std::shared_ptr<RfidThreadResultRead> RfidThread::read(const std::string& serial, const std::string& key, char keyType,
                                                       std::vector<uint16_t> blocks) {
    if (key.size() > kLongestCardKey)
        return refused<RfidThreadResultRead>(_imp->_mutex);
    auto query = cardQuery<RfidThreadQueryRead>(serial, key, keyType);
    query->blocks = std::move(blocks);
    return _imp->post<RfidThreadResultRead>(query);
}

std::shared_ptr<RfidThreadResultWrite> RfidThread::write(const std::string& serial, const std::string& key,
                                                         char keyType, std::vector<RfidWriteItem> items) {
    if (key.size() > kLongestCardKey)
        return refused<RfidThreadResultWrite>(_imp->_mutex);
    auto query = cardQuery<RfidThreadQueryWrite>(serial, key, keyType);
    query->items = std::move(items);
    return _imp->post<RfidThreadResultWrite>(query);
}

// Like the other getters, it returns a copy made under the lock, because the worker may change the
// string at any moment.
std::string RfidThread::getModel() const {
    std::lock_guard<std::mutex> lock(*_imp->_mutex);
    return _imp->_model;
}

std::string RfidThread::getPortName() const {
    std::lock_guard<std::mutex> lock(*_imp->_mutex);
    return _imp->_portName;
}

bool RfidThread::isConnected() const {
    std::lock_guard<std::mutex> lock(*_imp->_mutex);
    return _imp->_connected;
}

RfidCardInfo RfidThread::getCardInfo() const {
    std::lock_guard<std::mutex> lock(*_imp->_mutex);
    return {_imp->_cardSerial, _imp->_cardType};
}

}  // namespace devices
