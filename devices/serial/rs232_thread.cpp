/*
 * Runs a serial port on a worker thread behind a queue. Each request method fills a command, posts
 * it and returns the result object that the command also holds; execute takes the commands one at
 * a time, serve carries them out, and the result ends completed or failed with a text. The port
 * record, the last settings and the lost-device state are used by the worker thread alone and need
 * no lock, while results are shared with callers and guarded by their own mutex. A failed request
 * does not end the worker.
 */
#include "devices/serial/rs232_thread.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <stdexcept>
#include <thread>
#include <vector>

#include "base/logging.h"
#include "devices/serial/rs232_port.h"
#include "devices/serial/serial_line_control.h"
#include "devices/worker/work_queue.h"

namespace devices {

bool Rs232ThreadResult::busy() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _busy;
}

bool Rs232ThreadResult::error() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _error;
}

std::string Rs232ThreadResult::errorText() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _errorText;
}

void Rs232ThreadResult::complete() {
    std::lock_guard<std::mutex> lock(_mutex);
    _busy = false;
}

// Error, text and the end of busy change under one lock, so a caller that sees busy() turn false
// finds the error already set.
void Rs232ThreadResult::fail(const std::string& text) {
    std::lock_guard<std::mutex> lock(_mutex);
    _error = true;
    _errorText = text;
    _busy = false;
}

// Empty until the read completes, and also after a failure or when the device stayed silent;
// error() tells a failure from silence.
std::string Rs232ThreadReadResult::getData() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _data;
}

bool Rs232ThreadReadResult::isParityError() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _parityError;
}

void Rs232ThreadReadResult::complete(std::string data, bool parityError) {
    std::lock_guard<std::mutex> lock(_mutex);
    _data = std::move(data);
    _parityError = parityError;
    _busy = false;
}

namespace {

enum Kind : uint8_t { kOpen = 1, kClose = 2, kWrite = 3, kRead = 4, kParity = 5, kReadTimeouts = 6 };

constexpr size_t kReadBufferSize = 2048;
constexpr uint32_t kPollMs = 10;
// A write is handed to the device in pieces of about this much line time,
// each waited for, so that a stop waits for one piece at most.
constexpr uint32_t kWritePieceMs = 50;
constexpr size_t kLeastWritePiece = 64;
constexpr uint32_t kFirstReopenPauseMs = 100;
constexpr uint32_t kLongestReopenPauseMs = 5000;
constexpr const char* kStoppedText = "rs232:port dropped";

struct Rs232ThreadCommand {
    explicit Rs232ThreadCommand(uint8_t k, std::shared_ptr<Rs232ThreadResult> r) : kind(k), result(std::move(r)) {}
    virtual ~Rs232ThreadCommand() = default;
    uint8_t kind;
    std::shared_ptr<Rs232ThreadResult> result;
};

struct Rs232ThreadCommandOpen : Rs232ThreadCommand {
    using Rs232ThreadCommand::Rs232ThreadCommand;
    std::string portName;
    uint32_t baud = 3, dataBits = 3, parity = 0, stopBits = 0, flowControl = 0;
};

struct Rs232ThreadCommandWrite : Rs232ThreadCommand {
    using Rs232ThreadCommand::Rs232ThreadCommand;
    std::string bytes;
};

struct Rs232ThreadCommandParity : Rs232ThreadCommand {
    using Rs232ThreadCommand::Rs232ThreadCommand;
    uint32_t parity = 0;
};

struct Rs232ThreadCommandReadTimeout : Rs232ThreadCommand {
    using Rs232ThreadCommand::Rs232ThreadCommand;
    uint32_t firstByteMs = 100, interByteMs = 20;
};

using CommandPtr = std::shared_ptr<Rs232ThreadCommand>;

template <class Command>
const Command& as(const Rs232ThreadCommand& command) {
    // A command whose type does not match its kind throws std::bad_cast, which execute turns into
    // a failed result.
    return dynamic_cast<const Command&>(command);
}

// Unsigned subtraction stays right when the 32-bit count wraps: start 0xFFFFFFF0 and now 0x10 give
// 32.
uint32_t elapsedSince(uint32_t start) { return serial_now_ms() - start; }

}  // namespace

class Rs232ThreadImp {
public:
    explicit Rs232ThreadImp(SerialLineControl* line) : _line(line), _thread([this] { execute(); }) {}

    void stopAndJoin() {
        _queue.stop();
        if (_thread.joinable())
            _thread.join();
        // Only requests the worker never took are left here; those remaining in its batch were
        // failed by execute before the join returned.
        for (const CommandPtr& left : _queue.takeAll())
            left->result->fail(kStoppedText);
    }

    void post(CommandPtr command) { _queue.push(std::move(command)); }

private:
    void execute();
    void serve(const Rs232ThreadCommand& command);
    void serveOpen(const Rs232ThreadCommandOpen& command);
    void closePort();
    void serveWrite(const Rs232ThreadCommandWrite& command);
    void serveRead(Rs232ThreadReadResult& result);
    void serveParity(uint32_t parity);
    // Throws for a failed status; a device that has gone is closed and
    // reported once first.
    void check(serial_status_t status);
    void needOpenPort();

    SerialLineControl* _line;
    WorkQueue<CommandPtr> _queue;
    std::unique_ptr<rs232_t> _held;
    std::vector<uint8_t> _buffer = std::vector<uint8_t>(kReadBufferSize);
    uint32_t _firstByteMs = 100;
    uint32_t _interByteMs = 20;
    int _parity = -1;  // unset until an open has completed
    // The last open's settings, to reopen a device that went away.
    std::unique_ptr<Rs232ThreadCommandOpen> _lastOpen;
    // Set when the device goes away, cleared by a completed open or a close. While it is set,
    // _lastOpen is not null, which needOpenPort relies on.
    bool _lost = false;
    uint32_t _lostAt = 0;
    uint32_t _reopenPauseMs = kFirstReopenPauseMs;
    // Declared last so that it starts after every other member is ready; execute uses them from
    // its first steps.
    std::thread _thread;
};

void Rs232ThreadImp::execute() {
    try {
        _held = std::make_unique<rs232_t>();
        serial_set_line_control(_held->port, _line);
    } catch (const std::exception&) {
        return;
    }
    std::deque<CommandPtr> batch;
    while (_queue.running()) {
        if (batch.empty())
            batch = _queue.waitAndTakeAll();
        if (batch.empty())
            continue;
        const CommandPtr command = std::move(batch.front());
        batch.pop_front();
        try {
            serve(*command);
        } catch (const std::exception& error) {
            command->result->fail(error.what());
        }
    }
    for (const CommandPtr& left : batch)
        left->result->fail(kStoppedText);
    // Destroyed on the worker thread, so the port is closed and its claim released before the join
    // in stopAndJoin returns.
    _held.reset();
}

void Rs232ThreadImp::serve(const Rs232ThreadCommand& command) {
    switch (command.kind) {
        case kOpen:
            serveOpen(as<Rs232ThreadCommandOpen>(command));
            break;
        case kClose:
            // Forgotten first, so that even a close that fails ends the attempts to reopen the
            // device.
            _lastOpen.reset();
            _lost = false;
            closePort();
            break;
        case kWrite:
            // Returns past the common complete() below because serveWrite completes the result
            // itself; serveRead does too, handing over its data in the same step.
            serveWrite(as<Rs232ThreadCommandWrite>(command));
            return;
        case kRead:
            serveRead(dynamic_cast<Rs232ThreadReadResult&>(*command.result));
            return;
        case kParity:
            serveParity(as<Rs232ThreadCommandParity>(command).parity);
            break;
        case kReadTimeouts: {
            const auto& timeouts = as<Rs232ThreadCommandReadTimeout>(command);
            _firstByteMs = timeouts.firstByteMs;
            _interByteMs = timeouts.interByteMs;
            break;
        }
        default:
            throw std::runtime_error("unknown command");
    }
    command.result->complete();
}

// Does nothing on a closed port. The claim goes first, so it is given up even when the close fails
// and throws.
void Rs232ThreadImp::closePort() {
    serial_t* port = _held->port;
    if (!serial_is_open(port))
        return;
    _held->claim.release();
    if (serial_close(port) != SERIAL_OK)
        throw rs232_error(SERIAL_CLOSE_ERROR);
}

void Rs232ThreadImp::serveOpen(const Rs232ThreadCommandOpen& command) {
    closePort();
    serial_t* port = _held->port;
    serial_set_device(port, command.portName);
    _held->claim.setPort(command.portName);
    // Shared: other script ports may use the device too, but the RFID
    // reader's search leaves it alone.
    _held->claim.share();
    if (serial_open(port) != SERIAL_OK) {
        _held->claim.release();
        throw std::runtime_error("port '" + command.portName + "' open error");
    }
    throwUnlessOk(serial_set_baud(port, command.baud));
    throwUnlessOk(serial_set_data_bits(port, command.dataBits));
    throwUnlessOk(serial_set_parity(port, command.parity));
    throwUnlessOk(serial_set_stop_bits(port, command.stopBits));
    throwUnlessOk(serial_set_flow_control(port, command.flowControl));
    switchModemLinesOff(port);
    _parity = static_cast<int>(command.parity);
    // Kept only after every setting was accepted, so needOpenPort repeats an open that once
    // worked.
    _lastOpen = std::make_unique<Rs232ThreadCommandOpen>(command);
    _lost = false;
    _reopenPauseMs = kFirstReopenPauseMs;
}

void Rs232ThreadImp::check(serial_status_t status) {
    if (status == SERIAL_OK)
        return;
    // The first failure that means a lost device is logged, closes the port and starts the pause;
    // other failures leave the port open. Either way the status is thrown, so the current request
    // fails and reopening is left to a later read or write.
    if (deviceGone(serial_last_error(_held->port)) && _lastOpen && !_lost) {
        LOG_WARN << "serial port " << _lastOpen->portName << " lost: " << serial_error_name(status);
        _lost = true;
        _lostAt = serial_now_ms();
        _reopenPauseMs = kFirstReopenPauseMs;
        _held->claim.release();
        serial_close(_held->port);
    }
    throw rs232_error(status);
}

// A device that went away is tried again once its pause has passed, each
// failure doubling the pause.
void Rs232ThreadImp::needOpenPort() {
    if (!_lost)
        return;
    // Fails at once instead of sleeping out the pause, so the worker stays free for other
    // requests. Repeated failures give pauses of 100, 200, 400, 800, 1600, 3200 and then 5000 ms,
    // as 6400 is cut to the limit.
    if (elapsedSince(_lostAt) < _reopenPauseMs)
        throw rs232_error(SERIAL_PORT_CLOSED_ERROR);
    // A copy, because serveOpen replaces _lastOpen and the log line below still needs the name.
    const Rs232ThreadCommandOpen settings = *_lastOpen;
    try {
        serveOpen(settings);
    } catch (const std::exception&) {
        _lost = true;
        _lostAt = serial_now_ms();
        _reopenPauseMs = std::min(_reopenPauseMs * 2, kLongestReopenPauseMs);
        // serveOpen may have opened the device and then failed on a setting, so the port is closed
        // again before the next attempt.
        closePort();
        throw rs232_error(SERIAL_PORT_CLOSED_ERROR);
    }
    LOG_INFO << "serial port " << settings.portName << " open again";
}

void Rs232ThreadImp::serveWrite(const Rs232ThreadCommandWrite& command) {
    needOpenPort();
    serial_t* port = _held->port;
    const std::string& bytes = command.bytes;
    const uint32_t rate = serial_baud_rate(serial_get_baud(port));
    // Dividing by 10 counts ten line bits per byte: 115200 baud gives 11520 * 50 / 1000 = 576
    // bytes, while 9600 gives 48, raised to 64, or about 67 ms of line time.
    const size_t piece = std::max(kLeastWritePiece, size_t(rate / 10 * kWritePieceMs / 1000));
    // A device that takes nothing (its far end does not read, its flow
    // control holds it) keeps the write waiting here, but never in the
    // kernel: each wait for room is a short poll, and a stop ends it.
    for (size_t at = 0; at < bytes.size();) {
        // Bytes before `at` have already been taken by the port, so a write that fails here may be
        // partly sent.
        if (!_queue.running())
            throw std::runtime_error(kStoppedText);
        const size_t length = std::min(piece, bytes.size() - at);
        size_t written = 0;
        check(serial_write_ready(port, reinterpret_cast<const uint8_t*>(bytes.data() + at), length, &written,
                                 kPollMs));
        if (written == 0)
            continue;
        at += written;
        serial_drain(port);
    }
    command.result->complete();
}

void Rs232ThreadImp::serveRead(Rs232ThreadReadResult& result) {
    needOpenPort();
    serial_t* port = _held->port;
    size_t count = 0;
    bool parityError = false;
    // This limit covers the first byte; each byte that comes restarts the clock with the shorter
    // gap limit. With the defaults, a burst with bytes at 30 and 35 ms ends the read shortly after
    // 55 ms.
    uint32_t waitLimit = _firstByteMs;
    uint32_t start = serial_now_ms();
    while (count < kReadBufferSize) {
        size_t got = 0;
        // Takes one byte without waiting. The sleep at the end of the loop does the waiting, in
        // steps short enough for a stop to be noticed.
        const serial_status_t status = serial_read(port, &_buffer[count], 1, &got, 0);
        // A byte with a parity error is kept and marks the whole read. Other failures throw from
        // check, and the bytes collected so far are not delivered.
        if (status != SERIAL_OK && status != SERIAL_TIMEOUT_ERROR && status != SERIAL_PARITY_ERROR)
            check(status);
        if (got == 1) {
            ++count;
            parityError = parityError || status == SERIAL_PARITY_ERROR;
            waitLimit = _interByteMs;
            start = serial_now_ms();
            continue;
        }
        // A stop ends the read with what has come.
        if (elapsedSince(start) >= waitLimit || !_queue.running())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    result.complete(std::string(_buffer.begin(), _buffer.begin() + static_cast<long>(count)), parityError);
}

void Rs232ThreadImp::serveParity(uint32_t parity) {
    if (_parity == static_cast<int>(parity))
        return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    throwUnlessOk(serial_set_parity(_held->port, parity));
    // Recorded only after the port accepted the switch, so a failed one is tried again by the next
    // request for the same parity.
    _parity = static_cast<int>(parity);
}

Rs232Thread::Rs232Thread(SerialLineControl* line) : _imp(std::make_unique<Rs232ThreadImp>(line)) {}

Rs232Thread::~Rs232Thread() { _imp->stopAndJoin(); }

namespace {

// Command and caller share the result, so the caller may drop it unread, or still read it after
// the port is gone.
template <class Command, class Result = Rs232ThreadResult>
std::pair<std::shared_ptr<Command>, std::shared_ptr<Result>> make(uint8_t kind) {
    auto result = std::make_shared<Result>();
    return {std::make_shared<Command>(kind, result), result};
}

}  // namespace

std::shared_ptr<Rs232ThreadResult> Rs232Thread::open(const std::string& portName, uint32_t baud, uint32_t dataBits,
                                                     uint32_t parity, uint32_t stopBits, uint32_t flowControl) {
    auto [command, result] = make<Rs232ThreadCommandOpen>(kOpen);
    // The fields are set before post, because the worker may read the command as soon as it is
    // queued.
    command->portName = portName;
    command->baud = baud;
    command->dataBits = dataBits;
    command->parity = parity;
    command->stopBits = stopBits;
    command->flowControl = flowControl;
    _imp->post(command);
    return result;
}

std::shared_ptr<Rs232ThreadResult> Rs232Thread::close() {
    auto [command, result] = make<Rs232ThreadCommand>(kClose);
    _imp->post(command);
    return result;
}

std::shared_ptr<Rs232ThreadResult> Rs232Thread::write(std::string bytes) {
    auto [command, result] = make<Rs232ThreadCommandWrite>(kWrite);
    command->bytes = std::move(bytes);
    _imp->post(command);
    return result;
}

std::shared_ptr<Rs232ThreadReadResult> Rs232Thread::read() {
    // The result must be of the read type, since serve casts it to that type to deliver the data.
    auto [command, result] = make<Rs232ThreadCommand, Rs232ThreadReadResult>(kRead);
    _imp->post(command);
    return result;
}

std::shared_ptr<Rs232ThreadResult> Rs232Thread::setParity(uint32_t parity) {
    auto [command, result] = make<Rs232ThreadCommandParity>(kParity);
    command->parity = parity;
    _imp->post(command);
    return result;
}

std::shared_ptr<Rs232ThreadResult> Rs232Thread::setReadTimeouts(uint32_t firstByteMs, uint32_t interByteMs) {
    auto [command, result] = make<Rs232ThreadCommandReadTimeout>(kReadTimeouts);
    command->firstByteMs = firstByteMs;
    command->interByteMs = interByteMs;
    _imp->post(command);
    return result;
}

}  // namespace devices
