#pragma once
// An SL500 reader on the far end of a pseudo-terminal, answering the frames
// the host sends as the reader does: its model, the light and the beeper, a
// card that may lie on it (MIFARE Classic with 16-byte blocks, or Ultralight
// with 4-byte pages), authentication and block reads and writes. It can be
// made to answer garbage or nothing at all. Every request is recorded.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/devices/pty_pair.h"
#include "tests/devices/sl500_frames.h"

namespace devices::testing {

class SimulatedSl500 {
public:
    enum class Mode { Normal, Garbage, Silent };

    SimulatedSl500();
    ~SimulatedSl500();

    const std::string& path() const { return _pty.slavePath(); }

    void setMode(Mode mode);
    // A card of the type with the serial (4 or 7 bytes); an empty serial
    // takes the card away.
    void putCard(uint16_t type, const std::vector<uint8_t>& serial);
    void removeCard() { putCard(0, {}); }
    void setBlock(uint8_t number, const std::vector<uint8_t>& data);
    std::vector<uint8_t> block(uint8_t number) const;
    // Reads of this block fail.
    void failBlock(uint8_t number);
    // The reader goes away: its device hangs up.
    void unplug();

    std::vector<Sl500Request> requests() const;
    std::vector<Sl500Request> requestsOf(uint16_t command) const;
    // The last colour the host set; -1 before any.
    int light() const;
    // Until the host has sent a request of the command (`count` of them).
    bool waitFor(uint16_t command, size_t count = 1, int limitMs = 10000) const;

private:
    void run();
    std::vector<uint8_t> answer(const Sl500Request& request);

    PtyPair _pty;
    mutable std::mutex _mutex;
    Mode _mode = Mode::Normal;
    uint16_t _cardType = 0;
    std::vector<uint8_t> _serial;
    std::map<uint8_t, std::vector<uint8_t>> _blocks;
    std::map<uint8_t, bool> _failing;
    std::vector<Sl500Request> _requests;
    int _light = -1;
    std::atomic<bool> _running{true};
    std::atomic<bool> _unplugged{false};
    std::thread _thread;
};

}  // namespace devices::testing
