#pragma once
// The cabinet's USB key-and-lamp panel: twelve lit buttons (payout, five
// holds, start, info, change, auto, menu, bet) on a worker thread of their
// own. The worker sends the lamp word, reads the key word back (a 0 bit is a
// held button), turns every change into an SDL key event with the button's
// cabinet code (1513 to 1524) and keeps the pressed state for keyIsPressed.
// A lamp lit by keyLampOn stays lit for two frame updates, so scripts renew
// it every frame; rate and pattern make it blink (pattern bit i is step i,
// `rate` steps a second, on the tick clock). Without the panel the worker
// tries to open it about once a second; a panel that is lost releases every
// held key at once.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "devices/keypanel/key_panel_usb.h"
#include "engine/core/key_devices.h"
#include "engine/core/stop_flag.h"

namespace devices {

inline constexpr int kFirstPanelKey = 1513;
inline constexpr int kLastPanelKey = 1524;
inline constexpr int kPanelBits = 16;
inline constexpr uint8_t kLampEndpoint = 0x02;
inline constexpr uint8_t kKeyEndpoint = 0x81;

class UsbKeyThread : public engine::key_devices::CabinetKeys {
public:
    using Tick = std::function<uint32_t()>;
    using KeyEvent = std::function<void(int code, bool down)>;

    // Null `usb`: libusb; null `tick`: SDL's millisecond count; null
    // `keyEvent`: pushed onto SDL's event queue.
    explicit UsbKeyThread(std::unique_ptr<KeyPanelUsb> usb = nullptr, Tick tick = nullptr, KeyEvent keyEvent = nullptr);
    // Stops and joins the worker, closes the panel and releases every held key.
    ~UsbKeyThread() override;
    UsbKeyThread(const UsbKeyThread&) = delete;
    UsbKeyThread& operator=(const UsbKeyThread&) = delete;

    // Once per frame: counts the lamps' lifetimes down.
    void update();
    bool keyIsPressed(int code) override;
    void keyLampOn(int code, uint16_t rate, uint32_t pattern) override;
    bool isConnected() const;
    // The lamp word that the worker would send at that tick.
    uint16_t lampWord(uint32_t tick) const;

private:
    struct Key {
        bool pressed = false;
        int code = 0;
    };
    struct Lamp {
        bool on = false;
        uint8_t keepAlive = 0;
        uint16_t rate = 0;
        uint32_t pattern = 0;
    };

    void execute();
    void connect();
    void cycle();
    void transferFailed(int rc, uint8_t endpoint);
    void lose();
    // Under the mutex.
    void releaseAllKeys();
    void applyKeyWord(uint16_t word);
    uint16_t lampWordLocked(uint32_t tick) const;
    void pause(uint32_t ms);

    std::unique_ptr<KeyPanelUsb> _usb;
    Tick _tick;
    KeyEvent _keyEvent;
    bool _open = false;  // the worker's
    mutable std::mutex _mutex;
    bool _connected = false;
    std::array<Key, kPanelBits> _keys{};
    std::array<Lamp, kPanelBits> _lamps{};
    // Set by the destructor: ends every pause at once.
    engine::StopFlag _stopping;
    std::thread _thread;
};

}  // namespace devices
