/*
 * Answers reader requests on a thread of its own: the loop collects bytes from the
 * pseudo-terminal, cuts them into requests, logs each one and sends back a frame built from the
 * current card, blocks and mode. Tests call the setters and queries from their own thread, so the
 * card, blocks, mode, light and log are guarded by one mutex. Two atomic flags end the loop, one
 * at destruction and one to hang up the device.
 */
#include "tests/devices/simulated_sl500.h"

#include <chrono>

namespace devices::testing {

// The thread is the last member declared, so all the state that the loop uses is constructed
// before it starts.
SimulatedSl500::SimulatedSl500() : _thread([this] { run(); }) {}

SimulatedSl500::~SimulatedSl500() {
    _running = false;
    _thread.join();
}

void SimulatedSl500::setMode(Mode mode) {
    std::lock_guard<std::mutex> lock(_mutex);
    _mode = mode;
}

// Type and serial change under one lock, so no answer mixes two cards. Blocks and failing marks
// stay when the card changes.
void SimulatedSl500::putCard(uint16_t type, const std::vector<uint8_t>& serial) {
    std::lock_guard<std::mutex> lock(_mutex);
    _cardType = type;
    _serial = serial;
}

void SimulatedSl500::setBlock(uint8_t number, const std::vector<uint8_t>& data) {
    std::lock_guard<std::mutex> lock(_mutex);
    _blocks[number] = data;
}

std::vector<uint8_t> SimulatedSl500::block(uint8_t number) const {
    std::lock_guard<std::mutex> lock(_mutex);
    const auto at = _blocks.find(number);
    return at == _blocks.end() ? std::vector<uint8_t>() : at->second;
}

void SimulatedSl500::failBlock(uint8_t number) {
    std::lock_guard<std::mutex> lock(_mutex);
    _failing[number] = true;
}

void SimulatedSl500::unplug() { _unplugged = true; }

std::vector<Sl500Request> SimulatedSl500::requests() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _requests;
}

// Takes no lock itself: requests() locks and returns a copy, and locking the mutex twice on one
// thread would be undefined.
std::vector<Sl500Request> SimulatedSl500::requestsOf(uint16_t command) const {
    std::vector<Sl500Request> found;
    for (const Sl500Request& request : requests())
        if (request.command == command)
            found.push_back(request);
    return found;
}

int SimulatedSl500::light() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _light;
}

// Counts since construction, because the log is never cleared: to wait for a second request, pass
// 2, not 1.
bool SimulatedSl500::waitFor(uint16_t command, size_t count, int limitMs) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (requestsOf(command).size() < count) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void SimulatedSl500::run() {
    std::vector<uint8_t> pending;
    while (_running) {
        if (_unplugged) {
            _pty.closeMaster();
            return;
        }
        const std::vector<uint8_t> got = _pty.receive(1, 2);
        pending.insert(pending.end(), got.begin(), got.end());
        // One read may bring several requests or part of one; an unfinished tail stays in pending
        // for the next turn.
        while (auto request = takeSl500Request(pending)) {
            std::vector<uint8_t> reply;
            {
                std::lock_guard<std::mutex> lock(_mutex);
                // Logged before the mode is looked at, so silent mode still records requests, and
                // waitFor can return before the reply has gone out.
                _requests.push_back(*request);
                if (_mode == Mode::Garbage)
                    reply = {0x55, 0xAA, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
                else if (_mode == Mode::Normal)
                    reply = answer(*request);
            }
            if (!reply.empty())
                _pty.send(reply);
        }
    }
}

// Under the mutex.
std::vector<uint8_t> SimulatedSl500::answer(const Sl500Request& request) {
    const uint16_t c = request.command;
    const bool card = !_serial.empty();
    const auto ok = [c](const std::vector<uint8_t>& data = {}) { return sl500Reply(c, 0, data); };
    const auto fail = [c] { return sl500Reply(c, 1, {}); };
    switch (c) {
        case 0x0104:
            return ok({'S', 'L', '5', '0', '0', ' ', 's', 'i', 'm'});
        case 0x0106:
            return ok();
        case 0x0107:
            if (!request.data.empty())
                _light = request.data[0];
            return ok();
        case 0x0201:
            if (!card)
                return fail();
            return ok({static_cast<uint8_t>(_cardType >> 8), static_cast<uint8_t>(_cardType & 0xFF)});
        case 0x0202:
            return card && _serial.size() == 4 ? ok(_serial) : fail();
        case 0x0212:
            return card && _serial.size() == 7 ? ok(_serial) : fail();
        case 0x0203:
            return card && request.data == _serial ? ok() : fail();
        case 0x0204:
        case 0x0207:
            return ok();
        case 0x0208: {
            const uint8_t n = request.data.empty() ? 0 : request.data[0];
            if (!card || _failing.count(n))
                return fail();
            // An unset block reads as sixteen zeros, and a 4-byte page such as 9 8 7 6 is padded
            // with twelve zeros.
            std::vector<uint8_t> data = _blocks.count(n) ? _blocks[n] : std::vector<uint8_t>(16, 0);
            data.resize(16);
            return ok(data);
        }
        case 0x0209:
            // 17 bytes are the block number and sixteen data bytes; the page write below takes 5,
            // the number and four.
            if (!card || request.data.size() != 17)
                return fail();
            _blocks[request.data[0]] = std::vector<uint8_t>(request.data.begin() + 1, request.data.end());
            return ok();
        case 0x0213:
            if (!card || request.data.size() != 5)
                return fail();
            _blocks[request.data[0]] = std::vector<uint8_t>(request.data.begin() + 1, request.data.end());
            return ok();
        default:
            return fail();
    }
}

}  // namespace devices::testing
