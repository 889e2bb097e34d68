#pragma once
// A simulated SAS interface board behind the line's HID seam. It grants the
// transmit credit it is told to in every report it sends, delivers received
// line items at the times the test schedules them, records every output
// report, and (unless told not to) acknowledges each data item it transmits
// with a code-9 item that carries the item's sequence number.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sas/line/usb_sas_hid.h"
#include "sas/line/usb_sas_item.h"

namespace sas::testing {

class SimulatedSasBoard : public UsbSasHid {
public:
    using Clock = std::chrono::steady_clock;

    std::string serial = "SN-0001";
    std::optional<std::string> manufacturer = "Line Works";
    std::optional<std::string> product = "SAS Interface";

    // Opening throws, as a failed string conversion of the HID layer does.
    std::atomic<bool> openThrows{false};

    // Attached boards open and answer; detached ones fail every read.
    void attach();
    void detach();

    // A report with these items (at most 31) after `delay`, carrying the
    // credit in force when it is sent.
    void deliver(std::vector<UsbSasItem> items, std::chrono::milliseconds delay = {});
    // A report of exactly these bytes, as a faulty board might send it.
    void deliverRaw(std::vector<uint8_t> bytes);
    // Sets the credit and sends an empty report that carries it.
    void grant(unsigned credit);
    void setAcknowledging(bool on);

    // The items of every output report, one vector per report.
    std::vector<std::vector<UsbSasItem>> written();
    // Every output report's bytes as the line wrote them.
    std::vector<std::vector<uint8_t>> writtenReports();
    size_t writtenItems();
    size_t opens();
    // Every call of open, failed ones included.
    size_t openAttempts();
    size_t deliveredReports();

    std::vector<UsbSasDeviceInfo> enumerate() override;
    std::unique_ptr<UsbSasHidBoard> open(const std::string& serialFilter) override;

    int read(uint8_t* buffer, size_t size, int timeoutMs);
    void write(const uint8_t* report, size_t size);

private:
    struct Pending {
        Clock::time_point due;
        std::vector<UsbSasItem> items;
        std::vector<uint8_t> raw;
    };
    void queueLocked(Pending report);

    std::mutex _mutex;
    std::condition_variable _changed;
    bool _attached = true;
    bool _acknowledging = true;
    unsigned _credit = 0;
    size_t _opens = 0;
    size_t _openAttempts = 0;
    size_t _delivered = 0;
    std::deque<Pending> _pending;
    std::vector<std::vector<UsbSasItem>> _written;
    std::vector<std::vector<uint8_t>> _writtenReports;
};

// Polls `condition` every millisecond for up to two seconds; true once it held.
bool eventually(const std::function<bool()>& condition);

}  // namespace sas::testing
