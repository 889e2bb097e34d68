#pragma once
// The seam between the SAS line's worker and the HID layer: what the worker
// asks of the interface board (vendor 0x04D8, product 0x0778). The program
// uses SDL's HID calls (sdlUsbSasHid); tests put a simulated board here.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace sas {

// What the HID layer says of one board. Strings are UTF-8.
struct UsbSasDeviceInfo {
    std::string path;
    std::string serial_number;
    uint16_t release_number = 0;
    std::string manufacturer_string;
    std::string product_string;
};

// One open board; destroying it closes the board.
class UsbSasHidBoard {
public:
    virtual ~UsbSasHidBoard() = default;
    // One input report into `buffer`: its length (above 0), 0 when none came
    // within `timeoutMs`, -1 when the board failed (unplugged, for instance).
    virtual int read(uint8_t* buffer, size_t size, int timeoutMs) = 0;
    // Sends one output report; a failure goes unnoticed, as on the wire.
    virtual void write(const uint8_t* report, size_t size) = 0;
    // The board's strings; empty when its query fails.
    virtual std::optional<std::string> serialNumber() = 0;
    virtual std::optional<std::string> manufacturer() = 0;
    virtual std::optional<std::string> product() = 0;
};

class UsbSasHid {
public:
    virtual ~UsbSasHid() = default;
    // Every attached board, in the order the HID layer lists them.
    virtual std::vector<UsbSasDeviceInfo> enumerate() = 0;
    // The board with that serial number, or the first one when the filter is
    // empty, in non-blocking mode; null when none opens.
    virtual std::unique_ptr<UsbSasHidBoard> open(const std::string& serialFilter) = 0;
};

// The HID layer of SDL, shared by every line.
UsbSasHid& sdlUsbSasHid();

// The HID layer that lines made without naming one use: SDL's, unless a
// simulated board was put in its place (null puts SDL's back). Lines keep
// the layer they were made with.
UsbSasHid& currentUsbSasHid();
void setCurrentUsbSasHid(UsbSasHid* hid);

}  // namespace sas
