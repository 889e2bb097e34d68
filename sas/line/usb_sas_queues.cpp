// The callers' side of the line: queueing items for the worker and taking
// what it received. Waits run on the steady clock, so a script that sets the
// system clock does not stretch or cut them.
#include <chrono>

#include "sas/line/usb_sas_module_imp.h"

namespace sas {

using Clock = std::chrono::steady_clock;

UsbSasModuleImp::UsbSasModuleImp(std::recursive_mutex& transmitLock, UsbSasHid& hid, std::string serialFilter)
    : _transmitLock(transmitLock), _hid(hid), _serialFilter(std::move(serialFilter)) {}

void UsbSasModuleImp::send(uint8_t character, bool wake) {
    std::lock_guard<std::recursive_mutex> hold(_transmitLock);
    const uint8_t sequence = static_cast<uint8_t>((_sequence.load() + 1) & 63);
    _sequence.store(sequence);
    _transmitQueue.push_back(UsbSasItem::data(character, wake, sequence));
}

void UsbSasModuleImp::sendControl(uint8_t code, int value) {
    const uint8_t parameter = value > 63 ? 63 : static_cast<uint8_t>(value & 63);
    std::lock_guard<std::recursive_mutex> hold(_transmitLock);
    _transmitQueue.push_back(UsbSasItem::control(code, parameter));
}

UsbSasReceived UsbSasModuleImp::recv(uint8_t timeoutMs) {
    std::unique_lock<std::mutex> lock(_receiveLock);
    // One wait: a wake-up before the deadline does not start a second one.
    if (_receiveQueue.empty() && timeoutMs > 0)
        _received.wait_until(lock, Clock::now() + std::chrono::milliseconds(timeoutMs));
    if (_receiveQueue.empty())
        return {};
    const UsbSasItem item = _receiveQueue.front();
    _receiveQueue.pop_front();
    if (!item.isControl())
        return {UsbSasReceivedKind::Data, item.value, item.wake(), item.field()};
    switch (item.value) {
        case usb_sas_control::kBreak1: return {UsbSasReceivedKind::Control1, item.value};
        case usb_sas_control::kNotice3: return {UsbSasReceivedKind::Control3, item.value};
        case usb_sas_control::kBreak4: return {UsbSasReceivedKind::Control4, item.value};
        case usb_sas_control::kNotice8: return {UsbSasReceivedKind::Control8, item.value};
        default: return {UsbSasReceivedKind::OtherControl, item.value};
    }
}

bool UsbSasModuleImp::recvTxComplete(uint8_t timeoutMs) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> lock(_receiveLock);
    for (;;) {
        while (_receiveQueue.empty()) {
            if (Clock::now() >= deadline)
                return false;
            _received.wait_until(lock, deadline);
        }
        const UsbSasItem item = _receiveQueue.front();
        _receiveQueue.pop_front();
        // Only the acknowledgement of the item queued last counts.
        if (item.isControl() && item.value == usb_sas_control::kTxDone && item.field() == _sequence.load())
            return true;
    }
}

bool UsbSasModuleImp::isConnected() {
    std::lock_guard<std::mutex> lock(_receiveLock);
    return _connected;
}

bool UsbSasModuleImp::getDeviceInfo(UsbSasDeviceInfo& out) {
    std::lock_guard<std::mutex> lock(_receiveLock);
    if (!_connected)
        return false;
    out = _info;
    return true;
}

}  // namespace sas
