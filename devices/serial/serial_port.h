#pragma once
// One serial device per port record, driven through the kernel's termios2
// interface so that any line rate can be set: raw mode, rate, character
// size, parity (with the terminal's parity marks decoded on read), stop
// bits, flow control and the modem lines; reads wait per byte, writes keep
// an estimate of when their last byte will have left the line, so that a
// settings change waits for that and no more. Every outcome is a status
// code with a fixed text; nothing here throws, logs or locks: a record is
// used by one thread at a time.
#include <cstddef>
#include <cstdint>
#include <string>

namespace devices {

class SerialLineControl;

enum serial_status_t : uint32_t {
    SERIAL_OK = 0,
    SERIAL_UNKNOWN_ERROR = 1,
    SERIAL_OPEN_ERROR = 2,
    SERIAL_CLOSE_ERROR = 3,
    SERIAL_FLUSH_ERROR = 4,
    SERIAL_SETTINGS_ERROR = 5,
    SERIAL_READ_ERROR = 6,
    SERIAL_WRITE_ERROR = 7,
    SERIAL_SELECT_ERROR = 8,
    SERIAL_TIMEOUT_ERROR = 9,
    SERIAL_IOCTL_ERROR = 10,
    SERIAL_PORT_CLOSED_ERROR = 11,
    // Data delivered, at least one byte with a parity or framing error.
    SERIAL_PARITY_ERROR = 12,
};

enum serial_parity_t : uint32_t { SERIAL_PARITY_NONE, SERIAL_PARITY_ODD, SERIAL_PARITY_EVEN, SERIAL_PARITY_MARK, SERIAL_PARITY_SPACE };
enum serial_flow_t : uint32_t { SERIAL_FLOW_OFF, SERIAL_FLOW_HARDWARE, SERIAL_FLOW_XONXOFF, SERIAL_FLOW_TOGGLE };

// Indices of the rate table: 0 300, 1 2400, 2 4800, 3 9600, 4 19200,
// 5 38400, 6 57600, 7 115200, 8 250000; any other index runs at 9600.
inline constexpr uint32_t kSerialBaudCount = 9;
uint32_t serial_baud_rate(uint32_t index);

struct serial_private_t;

struct serial_t {
    std::string device = "/dev/ttyS0";
    serial_private_t* priv = nullptr;
    void* userData = nullptr;
    uint32_t baud = 7;
    uint32_t dataBits = 3;
    uint32_t stopBits = 0;
    uint32_t flowControl = SERIAL_FLOW_OFF;
    uint32_t parity = SERIAL_PARITY_NONE;
    uint32_t open = 0;
    uint32_t dtr = 0;
    uint32_t rts = 0;
};

serial_t* serial_new();
// Closes an open port first, putting back the settings its open found.
void serial_free(serial_t* port);

void serial_set_device(serial_t* port, const std::string& path);
const std::string& serial_get_device(const serial_t* port);
// Where the port's modem, break, RS-485 calls and byte reads go; null puts
// back the kernel's. Not owned.
void serial_set_line_control(serial_t* port, SerialLineControl* control);

serial_status_t serial_open(serial_t* port);
serial_status_t serial_close(serial_t* port);
uint32_t serial_is_open(const serial_t* port);

serial_status_t serial_set_baud(serial_t* port, uint32_t index);
serial_status_t serial_set_data_bits(serial_t* port, uint32_t index);
serial_status_t serial_set_parity(serial_t* port, uint32_t kind);
serial_status_t serial_set_stop_bits(serial_t* port, uint32_t index);
serial_status_t serial_set_flow_control(serial_t* port, uint32_t kind);
serial_status_t serial_set_dtr(serial_t* port, uint32_t state);
serial_status_t serial_set_rts(serial_t* port, uint32_t state);
uint32_t serial_get_baud(const serial_t* port);
uint32_t serial_get_data_bits(const serial_t* port);
uint32_t serial_get_parity(const serial_t* port);
uint32_t serial_get_stop_bits(const serial_t* port);
uint32_t serial_get_flow_control(const serial_t* port);
uint32_t serial_get_dtr(const serial_t* port);
uint32_t serial_get_rts(const serial_t* port);
// False for an open device without modem-control lines (a pseudo-terminal,
// many USB adapters): DTR and RTS cannot be set there at all.
bool serial_has_modem_lines(serial_t* port);
// The system's error number of the last failed call on the port; 0 if none.
int serial_last_error(const serial_t* port);

serial_status_t serial_set_break(serial_t* port, uint32_t flag);
// Waits up to timeoutMs for each byte (0: only what waits already; negative:
// the shortest wait, 100 ms; at most 25 s).
serial_status_t serial_read(serial_t* port, uint8_t* buffer, size_t count, size_t* received, int32_t timeoutMs);
// The data bytes of a read, from what the terminal delivers: `next` gives
// one byte (1), or says that the wait passed (0) or the read failed (-1).
// With parity marks, 0xFF 0xFF is one 0xFF, 0xFF 0x00 X is X received in
// error (status 12), and 0xFF followed by anything else ends the read.
using SerialByteSource = int (*)(void* context, uint8_t& byte);
serial_status_t serial_decode_input(bool parityMarks, SerialByteSource next, void* context, uint8_t* buffer,
                                    size_t count, size_t* received);
serial_status_t serial_write(serial_t* port, const uint8_t* bytes, size_t length, size_t* written);
// Never blocks past waitMs: waits that long at most for room in the
// device's output buffer, then hands over as much as fits without waiting
// (written 0 when no room came; status 8 when the wait itself failed).
serial_status_t serial_write_ready(serial_t* port, const uint8_t* bytes, size_t length, size_t* written,
                                   int32_t waitMs);
serial_status_t serial_drain(serial_t* port);
serial_status_t serial_flush(serial_t* port);
void serial_purge_input(serial_t* port);

// "device: ..., baud: ..., ...": a setting without a text shows as its number.
std::string serial_settings_text(const serial_t* port);
const char* serial_version();
void serial_set_user_data(serial_t* port, void* data);
void* serial_get_user_data(const serial_t* port);
std::string serial_hex_dump(const uint8_t* bytes, size_t length);
std::string serial_char_dump(const uint8_t* bytes, size_t length);

// Fixed texts, or null for a value outside the table.
const char* serial_error_name(uint32_t code);
const char* serial_baud_name(uint32_t index);
const char* serial_data_bits_name(uint32_t index);
const char* serial_parity_name(uint32_t kind);
const char* serial_stop_bits_name(uint32_t index);
const char* serial_flow_control_name(uint32_t kind);
const char* serial_dtr_name(uint32_t state);
const char* serial_rts_name(uint32_t state);

// The monotonic clock in milliseconds, truncated to 32 bits; the
// transmit-end estimate is kept on it.
uint32_t serial_now_ms();
// The transmit-end estimate (0: nothing pending); for tests.
uint32_t serial_transmit_end(const serial_t* port);

}  // namespace devices
