// The fixed texts of the serial-port layer and the texts made from them.
#include <cctype>
#include <cstdio>
#include <string>

#include "devices/serial/serial_port.h"

namespace devices {
namespace {

// N is taken from the table itself, so a text added to a table is in range at once. value is
// unsigned: a negative number converted to it becomes a large one and gives null.
template <size_t N>
const char* lookup(const char* const (&names)[N], uint32_t value) {
    return value < N ? names[value] : nullptr;
}

// A setting without a text shows as its number.
std::string nameOr(const char* name, uint32_t value) { return name ? std::string(name) : std::to_string(value); }

}  // namespace

const char* serial_error_name(uint32_t code) {
    // Placed by the numbers of serial_status_t, so the order must stay that of the enum.
    static const char* const kNames[] = {"no error",     "unknown error",          "open error",
                                         "close error",  "flush error",            "get/set settings error",
                                         "read error",   "write error",            "select error",
                                         "timeout error", "ioctl error",           "port closed error"};
    return lookup(kNames, code);
}

const char* serial_baud_name(uint32_t index) {
    // Same order as kRates in serial_port.cpp; a rate added there needs its text at the same index
    // here.
    static const char* const kNames[] = {"300", "2400", "4800", "9600", "19200", "38400", "57600", "115200", "250000"};
    return lookup(kNames, index);
}

const char* serial_data_bits_name(uint32_t index) {
    // Index 0 is 5 data bits, so the text is the index plus 5.
    static const char* const kNames[] = {"5", "6", "7", "8"};
    return lookup(kNames, index);
}

const char* serial_parity_name(uint32_t kind) {
    static const char* const kNames[] = {"none", "odd", "even"};
    return lookup(kNames, kind);
}

const char* serial_stop_bits_name(uint32_t index) {
    static const char* const kNames[] = {"1", "2"};
    return lookup(kNames, index);
}

const char* serial_flow_control_name(uint32_t kind) {
    static const char* const kNames[] = {"off", "hardware", "xon/xoff", "toggle"};
    return lookup(kNames, kind);
}

const char* serial_dtr_name(uint32_t state) {
    static const char* const kNames[] = {"off", "on"};
    return lookup(kNames, state);
}

const char* serial_rts_name(uint32_t state) { return serial_dtr_name(state); }

const char* serial_version() { return "2.0.0"; }

std::string serial_settings_text(const serial_t* port) {
    if (!port)
        return {};
    // A new port gives device: /dev/ttyS0, baud: 115200, data bits: 8, parity: none, stop bits: 1,
    // flow control: off. Mark parity, value 3, has no text and shows as 3.
    return "device: " + port->device + ", baud: " + nameOr(serial_baud_name(port->baud), port->baud) +
           ", data bits: " + nameOr(serial_data_bits_name(port->dataBits), port->dataBits) +
           ", parity: " + nameOr(serial_parity_name(port->parity), port->parity) +
           ", stop bits: " + nameOr(serial_stop_bits_name(port->stopBits), port->stopBits) +
           ", flow control: " + nameOr(serial_flow_control_name(port->flowControl), port->flowControl);
}

// Two digits and a space per byte, the last byte included: 0x0A 0xFF gives 0a ff and a closing
// space.
std::string serial_hex_dump(const uint8_t* bytes, size_t length) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 3);
    for (size_t i = 0; i < length; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
        text += ' ';
    }
    return text;
}

// One character per byte, so positions match the input: 0x41 0x0A 0x42 gives A.B. The bytes stay
// unsigned for isprint, which is undefined for negative values other than EOF.
std::string serial_char_dump(const uint8_t* bytes, size_t length) {
    std::string text(length, '.');
    for (size_t i = 0; i < length; ++i)
        if (std::isprint(bytes[i]))
            text[i] = static_cast<char>(bytes[i]);
    return text;
}

}  // namespace devices
