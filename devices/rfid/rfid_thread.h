#pragma once
// The RFID reader's worker: it keeps one SL500 reader connected (on a given
// port, or found by trying the candidate serial ports), polls it for cards,
// tracks the card on it, and serves the scripts' requests (the reader's
// light, beeps, block reads and writes) between polls. Requests return a
// result at once, which the caller polls; no call waits for the reader.
//
// While no reader is connected, light requests are recorded (the light is
// shown when a reader connects) and every other request fails. A reader
// that goes away is reported once; connecting is tried again with a growing
// pause. Requests still queued when the worker stops end with their error
// set.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/params_settings.h"

namespace devices {

struct RfidSettings {
    // The ports a search tries; empty: every candidate under the directory.
    std::vector<std::string> scanPorts;
    std::string deviceDirectory = "/dev/";
    // Where a script's key is shorter than six bytes, the rest comes from here.
    std::array<uint8_t, 6> defaultKey = base::defaultRfidCardKey();
};

inline constexpr uint16_t kCardUltralight = 0x4400;
inline constexpr uint16_t kCardMifare1k = 0x0400;
inline constexpr uint16_t kCardMifare4k = 0x0200;
inline constexpr size_t kLongestCardKey = 6;

class RfidThreadResult {
public:
    explicit RfidThreadResult(std::shared_ptr<std::mutex> mutex) : _mutex(std::move(mutex)) {}
    virtual ~RfidThreadResult() = default;

    bool isBusy() const;
    bool isError() const;

    // The worker's side: the list (of a derived result) is filled first.
    void finish(bool error);

private:
    // The reader's one lock, shared so that a result outlives its reader.
    std::shared_ptr<std::mutex> _mutex;
    bool _busy = true;
    bool _error = false;
};

struct RfidBlock {
    uint16_t number;
    std::string data;  // 16 bytes, or empty when the block could not be read
};

struct RfidWritten {
    uint16_t number;
    bool ok;
};

struct RfidWriteItem {
    uint16_t number;
    std::string data;
};

// Their lists are complete once busy is false and never change afterwards.
class RfidThreadResultRead : public RfidThreadResult {
public:
    using RfidThreadResult::RfidThreadResult;
    std::vector<RfidBlock> blocks;
};

class RfidThreadResultWrite : public RfidThreadResult {
public:
    using RfidThreadResult::RfidThreadResult;
    std::vector<RfidWritten> blocks;
};

struct RfidCardInfo {
    std::string serial;  // 4 bytes (MIFARE Classic) or 7 (Ultralight); empty: no card
    uint16_t cardType = 0;
};

class RfidThread_imp;

class RfidThread {
public:
    // `port`: the reader's device; empty searches the candidate ports.
    explicit RfidThread(const std::string& port, RfidSettings settings = {});
    ~RfidThread();
    RfidThread(const RfidThread&) = delete;
    RfidThread& operator=(const RfidThread&) = delete;

    // colour 0 off, 1 red, 2 green, 3 yellow; a period above 0 shows the
    // colour for that many milliseconds, then the steady colour again.
    std::shared_ptr<RfidThreadResult> setLight(uint8_t colour, int32_t period);
    std::shared_ptr<RfidThreadResult> beep(uint8_t value);
    // keyType 'B' selects key B, anything else key A; a key longer than six
    // bytes is refused (the result ends with its error set).
    std::shared_ptr<RfidThreadResultRead> read(const std::string& serial, const std::string& key, char keyType,
                                               std::vector<uint16_t> blocks);
    std::shared_ptr<RfidThreadResultWrite> write(const std::string& serial, const std::string& key, char keyType,
                                                 std::vector<RfidWriteItem> items);

    std::string getModel() const;
    std::string getPortName() const;
    bool isConnected() const;
    RfidCardInfo getCardInfo() const;

private:
    std::unique_ptr<RfidThread_imp> _imp;
};

}  // namespace devices
