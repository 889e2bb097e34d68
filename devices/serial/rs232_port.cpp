/*
 * Owns a serial port record from construction to destruction, turns failed statuses into
 * rs232_error, and switches modem lines off on devices that have them.
 */
#include "devices/serial/rs232_port.h"

#include <mutex>
#include <new>
#include <set>

#include "base/logging.h"

namespace devices {

rs232_error::rs232_error(uint32_t status)
    : std::runtime_error(std::string("rs232:") + (serial_error_name(status) ? serial_error_name(status) : "unknown error")),
      code(status) {}

void throwUnlessOk(uint32_t status) {
    if (status != SERIAL_OK)
        throw rs232_error(status);
}

rs232_t::rs232_t() : port(serial_new()) {
    // The destructor does not run after a throw here, so it can count on having a record.
    if (!port)
        throw std::bad_alloc();
}

rs232_t::~rs232_t() {
    if (serial_is_open(port)) {
        claim.release();
        serial_close(port);
    }
    serial_free(port);
}

namespace {

// Whether this is the first time the device is found without modem lines.
bool firstTimeWithoutModemLines(const std::string& device) {
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard<std::mutex> lock(mutex);
    // insert reports true only for a name not yet in the set, which lasts as long as the process;
    // the lock lets several port threads ask at once.
    return reported.insert(device).second;
}

}  // namespace

void switchModemLinesOff(serial_t* port) {
    if (!serial_has_modem_lines(port)) {
        if (firstTimeWithoutModemLines(serial_get_device(port))) {
            LOG_INFO << "serial port " << serial_get_device(port) << " has no modem lines: DTR and RTS left as they are";
        }
        return;
    }
    throwUnlessOk(serial_set_dtr(port, 0));
    throwUnlessOk(serial_set_rts(port, 0));
}

}  // namespace devices
