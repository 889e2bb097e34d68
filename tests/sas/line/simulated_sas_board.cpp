/*
 * Plays the board's side of the line in memory: it hands out scheduled input reports and records
 * the output reports it is given. Opening returns a handle that forwards to the board object,
 * which must outlive it. Reports wait in one queue ordered by due time; read blocks on that queue
 * and encodes the front entry, while write puts acknowledgements back into it. One mutex guards
 * the queue, the credit, the counters and the records, and a condition variable wakes a blocked
 * read.
 */
#include "tests/sas/line/simulated_sas_board.h"

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace sas::testing {
namespace {

class SimulatedHandle : public UsbSasHidBoard {
public:
    explicit SimulatedHandle(SimulatedSasBoard& board) : _board(board) {}
    int read(uint8_t* buffer, size_t size, int timeoutMs) override { return _board.read(buffer, size, timeoutMs); }
    void write(const uint8_t* report, size_t size) override { _board.write(report, size); }
    std::optional<std::string> serialNumber() override { return _board.serial; }
    std::optional<std::string> manufacturer() override { return _board.manufacturer; }
    std::optional<std::string> product() override { return _board.product; }

private:
    SimulatedSasBoard& _board;
};

}  // namespace

// Needs no wake-up, since read returns at once while detached. Reports queued before a detach are
// still there afterwards.
void SimulatedSasBoard::attach() {
    std::lock_guard<std::mutex> lock(_mutex);
    _attached = true;
}

void SimulatedSasBoard::detach() {
    std::lock_guard<std::mutex> lock(_mutex);
    _attached = false;
    // Lets a blocked read fail immediately, not after its timeout.
    _changed.notify_all();
}

// The caller must hold _mutex. The search runs from the back and stops at an equal due time, so
// reports due together keep their order of arrival.
void SimulatedSasBoard::queueLocked(Pending report) {
    auto at = _pending.end();
    while (at != _pending.begin() && std::prev(at)->due > report.due)
        --at;
    _pending.insert(at, std::move(report));
    // The new report may be due earlier than the moment a waiting read chose to wake at.
    _changed.notify_all();
}

void SimulatedSasBoard::deliver(std::vector<UsbSasItem> items, std::chrono::milliseconds delay) {
    std::lock_guard<std::mutex> lock(_mutex);
    queueLocked({Clock::now() + delay, std::move(items), {}});
}

void SimulatedSasBoard::deliverRaw(std::vector<uint8_t> bytes) {
    std::lock_guard<std::mutex> lock(_mutex);
    queueLocked({Clock::now(), {}, std::move(bytes)});
}

void SimulatedSasBoard::grant(unsigned credit) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Reports already queued also carry the new credit, because read fills it in when it sends
    // them.
    _credit = credit;
    queueLocked({Clock::now(), {}, {}});
}

void SimulatedSasBoard::setAcknowledging(bool on) {
    std::lock_guard<std::mutex> lock(_mutex);
    _acknowledging = on;
}

std::vector<std::vector<UsbSasItem>> SimulatedSasBoard::written() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _written;
}

std::vector<std::vector<uint8_t>> SimulatedSasBoard::writtenReports() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _writtenReports;
}

size_t SimulatedSasBoard::writtenItems() {
    std::lock_guard<std::mutex> lock(_mutex);
    size_t count = 0;
    for (const auto& report : _written)
        count += report.size();
    return count;
}

size_t SimulatedSasBoard::opens() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _opens;
}

size_t SimulatedSasBoard::openAttempts() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _openAttempts;
}

size_t SimulatedSasBoard::deliveredReports() {
    std::lock_guard<std::mutex> lock(_mutex);
    return _delivered;
}

std::vector<UsbSasDeviceInfo> SimulatedSasBoard::enumerate() {
    std::lock_guard<std::mutex> lock(_mutex);
    if (!_attached)
        return {};
    return {{"sim:0", serial, 0x0102, manufacturer.value_or(""), product.value_or("")}};
}

std::unique_ptr<UsbSasHidBoard> SimulatedSasBoard::open(const std::string& serialFilter) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Counted before any check, so attempts that throw or find no board are included; _opens
    // counts only successes.
    ++_openAttempts;
    if (openThrows)
        throw std::runtime_error("simulated board: string conversion");
    // An empty filter accepts the board whatever its serial; any other must match it exactly.
    if (!_attached || (!serialFilter.empty() && serialFilter != serial))
        return nullptr;
    ++_opens;
    return std::make_unique<SimulatedHandle>(*this);
}

int SimulatedSasBoard::read(uint8_t* buffer, size_t size, int timeoutMs) {
    std::unique_lock<std::mutex> lock(_mutex);
    // Fixed once, so early wake-ups do not extend the total wait.
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Checked before the queue, so a detached board fails even when a report is due.
        if (!_attached)
            return -1;
        const Clock::time_point now = Clock::now();
        if (!_pending.empty() && _pending.front().due <= now)
            break;
        if (now >= until)
            return 0;
        // With 100 ms left and the front report due in 30 ms, the wait ends after 30 ms.
        const Clock::time_point wake = _pending.empty() ? until : std::min(until, _pending.front().due);
        _changed.wait_until(lock, wake);
    }
    const Pending report = std::move(_pending.front());
    _pending.pop_front();
    ++_delivered;
    // Empty raw bytes mean a report made of items, possibly none: grant's report becomes a zero
    // count and the credit.
    if (!report.raw.empty()) {
        std::copy(report.raw.begin(), report.raw.end(), buffer);
        return static_cast<int>(report.raw.size());
    }
    const std::vector<UsbSasItem>& items = report.items;
    // A count byte, a credit byte and two bytes per item: 31 items make 64 bytes.
    const size_t length = 2 + 2 * items.size();
    if (length > size)
        return -1;
    buffer[0] = static_cast<uint8_t>(items.size());
    buffer[1] = static_cast<uint8_t>(_credit);
    for (size_t i = 0; i < items.size(); ++i) {
        buffer[2 + 2 * i] = items[i].flags;
        buffer[3 + 2 * i] = items[i].value;
    }
    return static_cast<int>(length);
}

void SimulatedSasBoard::write(const uint8_t* report, size_t size) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Byte 0 must be zero, byte 1 is the item count, and the flag and value pairs start at byte 2.
    if (size != 65 || report[0] != 0)
        throw std::logic_error("simulated board: malformed output report");
    std::vector<UsbSasItem> items;
    std::vector<UsbSasItem> acknowledgements;
    for (size_t i = 0; i < report[1]; ++i) {
        const UsbSasItem item{report[2 + 2 * i], report[3 + 2 * i]};
        items.push_back(item);
        // Control items get no acknowledgement; each data item gets one that repeats its field().
        if (!item.isControl())
            acknowledgements.push_back(UsbSasItem::control(usb_sas_control::kTxDone, item.field()));
    }
    _written.push_back(std::move(items));
    _writtenReports.emplace_back(report, report + size);
    // The line takes about 1 ms per character at 19200 baud and 11 bits.
    if (_acknowledging && !acknowledgements.empty())
        queueLocked({Clock::now() + std::chrono::milliseconds(1), std::move(acknowledgements), {}});
}

bool eventually(const std::function<bool()>& condition) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One last check catches a condition that came true during the final sleep.
    return condition();
}

}  // namespace sas::testing
