/*
 * Opens the board, asks who it is and refuses one whose text or version does not fit. The
 * transfers come from the derived link, so the same check serves a real or a simulated board.
 */
#include "board/link/board_link.h"

#include <cctype>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace board {
namespace {

constexpr size_t kIdentReplyCapacity = 255;
constexpr size_t kVersionAt = TX_BoardLink::kIdentTextSize;

// The decimal number at `at` (leading blanks allowed); 0 when there is none.
unsigned long versionAt(const uint8_t* reply, size_t length, size_t at) {
    while (at < length && (reply[at] == ' ' || reply[at] == '\t'))
        ++at;
    unsigned long value = 0;
    for (; at < length && std::isdigit(reply[at]); ++at) {
        value = value * 10 + (reply[at] - '0');
        // The value is at most 10,000,009 here, which still fits in 32 bits.
        if (value > 1000000)
            break;  // far past any version; no overflow
    }
    return value;
}

}  // namespace

void TX_BoardLink::identify() {
    const auto pause = [this](uint32_t ms) {
        if (_pause)
            _pause(ms);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };
    if (!open())
        throw std::runtime_error("Game board not found.");
    pause(10);
    bulkWrite(kIdentifyCommand, sizeof kIdentifyCommand);
    uint8_t reply[kIdentReplyCapacity] = {};
    const size_t received = bulkRead(reply, sizeof reply);
    if (received < kIdentTextSize)
        throw std::runtime_error("Game board not found. (2)");
    if (std::memcmp(reply, kIdentText, kIdentTextSize) != 0)
        throw std::runtime_error("Game board (Unknown ID).");
    const auto* end = static_cast<const uint8_t*>(std::memchr(reply, 0, received));
    // The name ends at the first zero byte, or at the end of the reply when there is none. It is
    // stored before the version check, so a board refused for its version leaves its name behind.
    _name.assign(reinterpret_cast<const char*>(reply), end ? size_t(end - reply) : received);
    // The number follows the 19 characters of text. A reply that ends there reads as 0 and is
    // refused, as is 1; 2 passes.
    if (versionAt(reply, received, kVersionAt) <= 1)
        throw std::runtime_error("Game board (need version 1.2 or later).");
    pause(100);
}

}  // namespace board
