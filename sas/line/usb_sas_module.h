#pragma once
// The host side of one SAS interface board. Construction starts a worker
// thread that opens the board (any board, or the one with the given serial
// number), keeps it open, reopens it after a failure, moves received items
// into a bounded receive queue and sends queued items within the credit the
// board grants. Every operation may be called from any thread. The line
// never looks into the characters: frames are the scripts' business.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sas/line/usb_sas_hid.h"
#include "sas/line/usb_sas_item.h"

namespace sas {

class UsbSasModuleImp;

class UsbSasModule {
public:
    explicit UsbSasModule(std::string serialFilter, UsbSasHid& hid = currentUsbSasHid());
    // Stops the worker, closes the board; queued items are discarded.
    ~UsbSasModule();
    UsbSasModule(const UsbSasModule&) = delete;
    UsbSasModule& operator=(const UsbSasModule&) = delete;

    // Every attached board; needs no object and leaves open boards alone.
    static std::vector<UsbSasDeviceInfo> getAvailableDevices(UsbSasHid& hid = currentUsbSasHid());

    // Queues one character with the next sequence number (1 after
    // construction, 63 then 0 again).
    void send(uint8_t character, bool wake);
    // Queues a frame: the first character with the wake-up bit, the rest
    // without, all together in the transmit queue whatever other threads queue.
    void sendFrame(std::string_view bytes);
    // Queues the control item with code 10; the parameter is 63 above 63,
    // else value & 63.
    void sendTxTimeout(int value);

    // Takes the oldest received item, waiting up to the time-out once.
    UsbSasReceived recv(uint8_t timeoutMs);
    // True when the board acknowledges the data item queued last within the
    // time-out; every other item taken meanwhile is discarded.
    bool recvTxComplete(uint8_t timeoutMs);

    bool isConnected() const;
    // What the open board said of itself on opening; nothing while closed.
    std::optional<UsbSasDeviceInfo> getDeviceInfo() const;

    // Held across the characters of one frame; every queueing takes it again.
    std::recursive_mutex& transmitLock() { return _transmitLock; }

private:
    std::recursive_mutex _transmitLock;
    std::unique_ptr<UsbSasModuleImp> _imp;
};

}  // namespace sas
