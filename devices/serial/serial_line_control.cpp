/*
 * Passes each call straight to the kernel and turns a failed ioctl into its error number, so
 * callers compare with 0 and need not look at errno. Only the byte read keeps the form of read(2).
 */
#include "devices/serial/serial_line_control.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace devices {
namespace {

int result(int rc) { return rc == 0 ? 0 : errno; }

}  // namespace

int SerialLineControl::getModemLines(int fd, int& lines) { return result(::ioctl(fd, TIOCMGET, &lines)); }
int SerialLineControl::setModemLines(int fd, int lines) { return result(::ioctl(fd, TIOCMSET, &lines)); }
// A break stays on until a second call with on false ends it.
int SerialLineControl::setBreak(int fd, bool on) { return result(::ioctl(fd, on ? TIOCSBRK : TIOCCBRK)); }
int SerialLineControl::getRs485(int fd, serial_rs485& record) { return result(::ioctl(fd, TIOCGRS485, &record)); }
int SerialLineControl::setRs485(int fd, const serial_rs485& record) {
    return result(::ioctl(fd, TIOCSRS485, &record));
}
ssize_t SerialLineControl::read(int fd, void* buffer, size_t count) { return ::read(fd, buffer, count); }

SerialLineControl& SerialLineControl::system() {
    static SerialLineControl control;
    return control;
}

// 0, a call that worked, gives false.
bool lacksModemLines(int error) { return error == ENOTTY || error == EINVAL; }
bool deviceGone(int error) { return error == EIO || error == ENXIO || error == ENODEV; }

}  // namespace devices
