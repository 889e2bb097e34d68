#pragma once
// The host's USB link to the game I/O board (vendor 0x04D8, product 0x0777):
// it opens the device, identifies it and moves raw byte blocks out and in.
// It knows nothing of the packets that travel over it.
//
// The four transfers are the seam: the program uses libusb
// (makeLibusbBoardLink), tests put a simulated board here. Identification
// is built on them and is the same for both.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace board {

class TX_BoardLink {
public:
    // The identify command and the text every usable board answers with.
    static constexpr uint8_t kIdentifyCommand[5] = {0xCA, 0xFF, 0x5A, 0xA5, 0xFF};
    static constexpr const char* kIdentText = "ZEP game board v.2.";
    static constexpr size_t kIdentTextSize = 19;

    virtual ~TX_BoardLink() = default;

    // Closes whatever is open and opens the board afresh; false, without an
    // exception, when no board is attached. Throws std::runtime_error when
    // the board is there but cannot be used.
    virtual bool open() = 0;
    // Safe in any state and more than once.
    virtual void close() = 0;
    // One transfer out; the count of bytes sent. Throws std::runtime_error.
    virtual size_t bulkWrite(const uint8_t* bytes, size_t length) = 0;
    // One transfer in; the count of bytes received, 0 after a failure or a
    // time-out (never thrown).
    virtual size_t bulkRead(uint8_t* buffer, size_t capacity) = 0;

    // (Re)opens the board and checks its answer to the identify command;
    // returns when the board is usable, with its answer in boardName().
    // Throws std::runtime_error: "Game board not found.", "Game board not
    // found. (2)", "Game board (Unknown ID).", "Game board (need version 1.2
    // or later).", or the open's own failure.
    void identify();
    const std::string& boardName() const { return _name; }

    // How identification pauses (10 ms before the command, 100 ms after a
    // good answer); tests pass one that does not sleep.
    void setPause(std::function<void(uint32_t ms)> pause) { _pause = std::move(pause); }

private:
    std::string _name;
    std::function<void(uint32_t ms)> _pause;
};

// The link over libusb's default context. Its open loads libusb first
// (engine/core/usb_library.h) and throws, naming the file and the loader's reason, when
// the library cannot be loaded.
std::unique_ptr<TX_BoardLink> makeLibusbBoardLink();

}  // namespace board
