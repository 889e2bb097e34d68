#pragma once
// One item of the SAS interface board's line: two bytes, a flags byte and a
// character or control code, in the order they are queued and transferred.
// Flags: bit 0 the wake-up bit (the SAS character's ninth bit), bit 1 set for
// a control item, bits 2-7 a six-bit field (the sequence number of a data
// item the host sends, the parameter of a control item).
#include <cstdint>

namespace sas {

struct UsbSasItem {
    uint8_t flags = 0;
    uint8_t value = 0;

    static UsbSasItem data(uint8_t character, bool wake, uint8_t field) {
        return {static_cast<uint8_t>((field & 63) << 2 | (wake ? 1 : 0)), character};
    }
    static UsbSasItem control(uint8_t code, uint8_t parameter) {
        return {static_cast<uint8_t>((parameter & 63) << 2 | 2), code};
    }

    bool wake() const { return (flags & 1) != 0; }
    bool isControl() const { return (flags & 2) != 0; }
    uint8_t field() const { return flags >> 2; }

    friend bool operator==(const UsbSasItem&, const UsbSasItem&) = default;
};

// Control codes of the line. The host queues kTxTimeout (and may queue 1, 4
// and 8); the board sends kTxDone, with the sequence number of the data item
// that went out on the line, and notices of its own.
namespace usb_sas_control {
constexpr uint8_t kBreak1 = 1;
constexpr uint8_t kNotice3 = 3;
constexpr uint8_t kBreak4 = 4;
constexpr uint8_t kNotice8 = 8;
constexpr uint8_t kTxDone = 9;
constexpr uint8_t kTxTimeout = 10;
}  // namespace usb_sas_control

// What taking one item from the receive queue gave.
enum class UsbSasReceivedKind { Nothing, Data, Control1, Control3, Control4, Control8, OtherControl };

struct UsbSasReceived {
    UsbSasReceivedKind kind = UsbSasReceivedKind::Nothing;
    // The character of a data item; the code of an other control.
    uint8_t value = 0;
    bool wake = false;
    uint8_t field = 0;
};

}  // namespace sas
