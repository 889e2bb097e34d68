/*
 * Holds the override as one atomic, unowned pointer; an installed layer must outlive the lines
 * using it.
 */
#include <atomic>

#include "sas/line/usb_sas_hid.h"

namespace sas {
namespace {

std::atomic<UsbSasHid*> currentHid{nullptr};

}  // namespace

UsbSasHid& currentUsbSasHid() {
    UsbSasHid* hid = currentHid.load();
    return hid ? *hid : sdlUsbSasHid();
}

void setCurrentUsbSasHid(UsbSasHid* hid) { currentHid.store(hid); }

}  // namespace sas
