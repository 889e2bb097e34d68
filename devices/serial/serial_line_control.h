#pragma once
// The calls of a serial port that reach past its data lines: the modem
// lines, breaks, RS-485 switching and the byte reads. Real ports use the
// kernel's ioctls and read(2); tests put a simulated line here, since a
// pseudo-terminal has no modem lines and its line discipline cannot be made
// to deliver parity marks.
#include <linux/serial.h>
#include <sys/types.h>

#include <cstddef>

namespace devices {

class SerialLineControl {
public:
    virtual ~SerialLineControl() = default;
    // Each returns 0 or the system's error number.
    virtual int getModemLines(int fd, int& lines);
    virtual int setModemLines(int fd, int lines);
    virtual int setBreak(int fd, bool on);
    virtual int getRs485(int fd, serial_rs485& record);
    virtual int setRs485(int fd, const serial_rs485& record);
    // As read(2): the count read, 0 when nothing waits, -1 with errno.
    virtual ssize_t read(int fd, void* buffer, size_t count);

    // The kernel's own calls; shared by every port that sets no other.
    static SerialLineControl& system();
};

// Whether an error number says that the device has no such lines at all (a
// pseudo-terminal, many USB adapters), rather than that the call failed.
bool lacksModemLines(int error);
// Whether an error number says that the device has gone (unplugged, hung up).
bool deviceGone(int error);

}  // namespace devices
