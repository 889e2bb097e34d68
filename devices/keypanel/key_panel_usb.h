#pragma once
// The USB calls of the key-and-lamp panel (vendor 0x10C4, product 0x0003,
// interface 0): the program goes through libusb (makeLibusbKeyPanel), tests
// put a simulated panel here. Each call returns 0 or a libusb error code.
#include <cstdint>
#include <memory>

namespace devices {

class KeyPanelUsb {
public:
    virtual ~KeyPanelUsb() = default;
    // Makes the context when there is none, opens the first panel, detaches
    // the kernel driver and claims interface 0; not 0 when any step fails
    // (whatever was opened stays for close()).
    virtual int open() = 0;
    // Releases the interface and closes the device, if open.
    virtual void close() = 0;
    // Ends the context, if made.
    virtual void exit() = 0;
    virtual int bulkTransfer(uint8_t endpoint, uint8_t* data, int length, int& transferred, unsigned timeoutMs) = 0;
    virtual int clearHalt(uint8_t endpoint) = 0;
};

std::unique_ptr<KeyPanelUsb> makeLibusbKeyPanel();

}  // namespace devices
