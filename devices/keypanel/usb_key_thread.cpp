/*
 * Runs a worker thread that keeps the panel open and, in each cycle, sends the lamp word and reads
 * the key word. The main thread sets lamps and asks for keys through tables shared under one
 * mutex, which is not held during USB transfers. Key changes go out as events, and a lost panel
 * releases its pressed keys before the worker tries to connect again.
 */
#include "devices/keypanel/usb_key_thread.h"

#include <SDL2/SDL.h>
#include <libusb.h>

#include "base/logging.h"
#include "devices/keypanel/key_panel_usb.h"
#include "devices/worker/pause.h"
#include "engine/core/cabinet_keys.h"

namespace devices {
namespace {

// Unwinds the worker from a pause up to execute(), which then ends the thread. The base is
// private, so a handler for std::exception does not catch it.
class UsbKeyThreadStopException : std::exception {};

// Ties a key code to its bit in the key word and its bit in the lamp word, which differ: key 1513
// is read at bit 2 and lit at bit 11.
struct PanelKey {
    int code;
    int inputBit;
    int lamp;
};

// ZGB_PAYOUT, ZGB_HOLD1 to 5, ZGB_START, ZGB_INFO, ZGB_CHANGE, ZGB_AUTO,
// ZGB_MENU, ZGB_BET, by code.
constexpr PanelKey kPanelKeys[] = {{1513, 2, 11}, {1514, 6, 9},  {1515, 8, 6},  {1516, 9, 5},
                                   {1517, 10, 4}, {1518, 7, 8},  {1519, 14, 0}, {1520, 13, 1},
                                   {1521, 11, 3}, {1522, 0, 13}, {1523, 12, 2}, {1524, 15, 14}};

const PanelKey* findKey(int code) {
    if (code < kFirstPanelKey || code > kLastPanelKey)
        return nullptr;
    // The table is indexed by distance from the first code, so its rows must stay in code order
    // without gaps.
    return &kPanelKeys[code - kFirstPanelKey];
}

constexpr int kReportCapacity = 12;
constexpr int kLeastReport = 3;
// Short enough that a stop never waits long on the panel.
constexpr unsigned kTransferTimeoutMs = 100;
constexpr uint32_t kReconnectPauseMs = 1000;
constexpr uint8_t kLampFrames = 2;

}  // namespace

UsbKeyThread::UsbKeyThread(std::unique_ptr<KeyPanelUsb> usb, Tick tick, KeyEvent keyEvent)
    : _usb(usb ? std::move(usb) : makeLibusbKeyPanel()),
      _tick(tick ? std::move(tick) : Tick([] { return static_cast<uint32_t>(SDL_GetTicks()); })),
      _keyEvent(keyEvent ? std::move(keyEvent) : KeyEvent([](int code, bool down) {
          engine::key_devices::pushCabinetKeyEvent(code, down);
      })) {
    for (const PanelKey& key : kPanelKeys)
        _keys[key.inputBit].code = key.code;
    // Started last, since the worker uses the tables and callbacks at once.
    _thread = std::thread([this] { execute(); });
}

UsbKeyThread::~UsbKeyThread() {
    // The worker must be joined before the device is closed, or a transfer could still be using
    // the handle. Keys still down are then reported as released, so no listener is left with a
    // stuck key.
    _stopping.set();
    if (_thread.joinable())
        _thread.join();
    _usb->close();
    _usb->exit();
    std::lock_guard<std::mutex> lock(_mutex);
    releaseAllKeys();
    _connected = false;
}

void UsbKeyThread::update() {
    std::lock_guard<std::mutex> lock(_mutex);
    for (Lamp& lamp : _lamps) {
        // A lamp stays lit only while it is asked for again: keyLampOn sets the count to 2, the
        // first update leaves 1 and the second turns the lamp off.
        if (lamp.keepAlive != 0 && --lamp.keepAlive == 0)
            lamp.on = false;
    }
}

bool UsbKeyThread::keyIsPressed(int code) {
    const PanelKey* key = findKey(code);
    if (!key)
        return false;
    std::lock_guard<std::mutex> lock(_mutex);
    return _keys[key->inputBit].pressed;
}

void UsbKeyThread::keyLampOn(int code, uint16_t rate, uint32_t pattern) {
    const PanelKey* key = findKey(code);
    if (!key)
        return;
    std::lock_guard<std::mutex> lock(_mutex);
    Lamp& lamp = _lamps[key->lamp];
    lamp.on = true;
    lamp.rate = rate;
    lamp.pattern = pattern;
    lamp.keepAlive = kLampFrames;
}

bool UsbKeyThread::isConnected() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _connected;
}

uint16_t UsbKeyThread::lampWord(uint32_t tick) const {
    std::lock_guard<std::mutex> lock(_mutex);
    return lampWordLocked(tick);
}

// The caller holds the mutex, which is not recursive; cycle() calls this form for that reason.
uint16_t UsbKeyThread::lampWordLocked(uint32_t tick) const {
    uint16_t word = 0;
    for (int i = 0; i < kPanelBits; ++i) {
        const Lamp& lamp = _lamps[i];
        if (!lamp.on)
            continue;
        // Picks one of the pattern's 32 bits by time, at `rate` bits a second: tick 1500 at rate 4
        // gives step 6. The product is 64-bit so that a large tick does not wrap. Rate 0 means
        // steadily on, whatever the pattern.
        const uint64_t step = uint64_t(tick) * lamp.rate / 1000 % 32;
        if (lamp.rate == 0 || (lamp.pattern >> step & 1u))
            word = static_cast<uint16_t>(word | 1u << i);
    }
    return word;
}

// The caller holds the mutex while the events go out, so the event callback must not call back
// into this object.
void UsbKeyThread::releaseAllKeys() {
    for (Key& key : _keys) {
        if (key.pressed) {
            key.pressed = false;
            _keyEvent(key.code, false);
        }
    }
}

void UsbKeyThread::applyKeyWord(uint16_t word) {
    for (int bit = 0; bit < kPanelBits; ++bit) {
        // A clear bit means pressed: the word 0xFFFB has only bit 2 clear, so only key 1513 is
        // down. Events are sent for changes alone, not for every report.
        const bool pressed = !(word >> bit & 1u);
        Key& key = _keys[bit];
        if (key.pressed != pressed) {
            key.pressed = pressed;
            _keyEvent(key.code, pressed);
        }
    }
}

void UsbKeyThread::pause(uint32_t ms) { pauseOrStop<UsbKeyThreadStopException>(_stopping, ms); }

void UsbKeyThread::execute() {
    for (;;) {
        try {
            // Gives a stop request a place to take effect in every round, even when no transfer
            // fails.
            pause(1);
            // Only the worker reads or writes _open, so it needs no lock; _connected is the copy
            // other threads may ask for.
            if (!_open)
                connect();
            else
                cycle();
        } catch (const UsbKeyThreadStopException&) {
            return;
        } catch (const std::exception&) {
        }
    }
}

void UsbKeyThread::connect() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        releaseAllKeys();
        _connected = false;
    }
    if (_usb->open() == 0) {
        _open = true;
        std::lock_guard<std::mutex> lock(_mutex);
        _connected = true;
        LOG_INFO << "USB key panel connected";
        return;
    }
    // A failed open may leave a handle behind, and the next attempt would overwrite it.
    _usb->close();
    pause(kReconnectPauseMs);
}

void UsbKeyThread::cycle() {
    uint8_t lamps[2];
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // The word is built under the lock and sent after it, so a slow transfer does not hold up
        // the main thread's calls.
        const uint16_t word = lampWordLocked(_tick());
        // Low byte first: lamp 11 alone is 0x0800, sent as 0x00, 0x08.
        lamps[0] = static_cast<uint8_t>(word & 0xFF);
        lamps[1] = static_cast<uint8_t>(word >> 8);
    }
    int sent = 0;
    if (const int rc = _usb->bulkTransfer(kLampEndpoint, lamps, sizeof lamps, sent, kTransferTimeoutMs); rc != 0)
        return transferFailed(rc, kLampEndpoint);
    uint8_t report[kReportCapacity];
    int got = 0;
    if (const int rc = _usb->bulkTransfer(kKeyEndpoint, report, sizeof report, got, kTransferTimeoutMs); rc != 0)
        return transferFailed(rc, kKeyEndpoint);
    // A short report is dropped and the keys keep their last state.
    if (got < kLeastReport)
        return;
    std::lock_guard<std::mutex> lock(_mutex);
    applyKeyWord(static_cast<uint16_t>(report[0] | report[1] << 8));
}

void UsbKeyThread::transferFailed(int rc, uint8_t endpoint) {
    // These errors leave the device open: the endpoint's halt is cleared and the next round tries
    // again. Any other code counts as a lost panel.
    if (rc == LIBUSB_ERROR_BUSY || rc == LIBUSB_ERROR_TIMEOUT || rc == LIBUSB_ERROR_OVERFLOW ||
        rc == LIBUSB_ERROR_PIPE) {
        _usb->clearHalt(endpoint);
        return;
    }
    lose();
}

void UsbKeyThread::lose() {
    _usb->close();
    // Sends the worker's next round to connect().
    _open = false;
    std::lock_guard<std::mutex> lock(_mutex);
    releaseAllKeys();
    _connected = false;
    LOG_WARN << "USB key panel lost";
}

}  // namespace devices
