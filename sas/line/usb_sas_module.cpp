/*
 * Passes line operations to the implementation object, which owns the worker thread and both
 * queues but borrows this object's transmit lock.
 */
#include "sas/line/usb_sas_module.h"

#include "sas/line/usb_sas_module_imp.h"

namespace sas {

UsbSasModule::UsbSasModule(std::string serialFilter, UsbSasHid& hid)
    : _imp(std::make_unique<UsbSasModuleImp>(_transmitLock, hid, std::move(serialFilter))) {
    _imp->start();
}

// Defined here because unique_ptr needs UsbSasModuleImp complete; _imp is destroyed before
// _transmitLock, which the worker uses until joined.
UsbSasModule::~UsbSasModule() = default;

std::vector<UsbSasDeviceInfo> UsbSasModule::getAvailableDevices(UsbSasHid& hid) { return hid.enumerate(); }

void UsbSasModule::send(uint8_t character, bool wake) { _imp->send(character, wake); }

void UsbSasModule::sendFrame(std::string_view bytes) {
    // The worker takes this lock to transmit, so it cannot send a frame that is only partly
    // queued; the nested send locks it again.
    std::lock_guard<std::recursive_mutex> hold(_transmitLock);
    for (size_t i = 0; i < bytes.size(); ++i)
        _imp->send(static_cast<uint8_t>(bytes[i]), i == 0);
}

void UsbSasModule::sendTxTimeout(int value) { _imp->sendControl(usb_sas_control::kTxTimeout, value); }

UsbSasReceived UsbSasModule::recv(uint8_t timeoutMs) { return _imp->recv(timeoutMs); }

bool UsbSasModule::recvTxComplete(uint8_t timeoutMs) { return _imp->recvTxComplete(timeoutMs); }

bool UsbSasModule::isConnected() const { return _imp->isConnected(); }

std::optional<UsbSasDeviceInfo> UsbSasModule::getDeviceInfo() const {
    UsbSasDeviceInfo info;
    if (!_imp->getDeviceInfo(info))
        return std::nullopt;
    return info;
}

}  // namespace sas
