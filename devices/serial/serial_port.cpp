// The port operations over termios2. Only this file sees the kernel's
// termios2 headers, which cannot share a unit with the C library's termios.
#include "devices/serial/serial_port.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "devices/serial/serial_line_control.h"

namespace devices {

struct serial_private_t {
    int fd = -1;
    // What serial_open read before it wrote raw mode; serial_free writes it back if the port is
    // still open then.
    termios2 saved{};
    // On the serial_now_ms clock; 0 stands for nothing pending. noteTransmit moves it on,
    // waitTransmitEnd sets it back to 0.
    uint32_t transmitEnd = 0;
    SerialLineControl* control = &SerialLineControl::system();
    int lastError = 0;
};

namespace {

// In the order of the texts in serial_baud_name; the two tables and kSerialBaudCount must change
// together.
constexpr uint32_t kRates[kSerialBaudCount] = {300, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 250000};
// A transmit end this far ahead or more is not waited for.
constexpr uint32_t kLongestTransmitWaitMs = 4999;

int fdOf(const serial_t* port) { return port->priv->fd; }

// Must run right after the failing call, while errno is still that call's. The false it returns
// lets a test end in "or failed" and come out false with the error recorded.
bool failed(serial_t* port) {
    port->priv->lastError = errno;
    return false;
}

bool getSettings(serial_t* port, termios2& settings) {
    return ::ioctl(fdOf(port), TCGETS2, &settings) == 0 || failed(port);
}

// TCSETS2 takes effect at once, without letting queued output go first; that is why changes of the
// character format run waitTransmitEnd before it.
bool putSettings(serial_t* port, const termios2& settings) {
    return ::ioctl(fdOf(port), TCSETS2, &settings) == 0 || failed(port);
}

void sleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Bytes still being shifted out must not leave with the new settings.
void waitTransmitEnd(serial_t* port) {
    const uint32_t now = serial_now_ms();
    const uint32_t end = port->priv->transmitEnd;
    // The signed difference keeps the order right when the 32-bit clock wraps: end 5 and now
    // 4294967290 are 11 ms apart, not a time long past. An end 4999 ms ahead is still waited out,
    // one 5000 ms ahead is not.
    if (end != 0 && static_cast<int32_t>(end - now) > 0 && end - now <= kLongestTransmitWaitMs) {
        uint32_t left = end - now;
        // 2500 ms left is slept as 1000, 1000 and 500.
        for (; left > 1000; left -= 1000)
            sleepMs(1000);
        sleepMs(left);
    }
    // Cleared even when the wait was skipped, so several settings changes in a row wait once at
    // most.
    port->priv->transmitEnd = 0;
}

bool flushBoth(serial_t* port) { return ::ioctl(fdOf(port), TCFLSH, TCIOFLUSH) == 0 || failed(port); }

// A failed write of new character settings keeps the old value recorded.
serial_status_t writeCharacterSettings(serial_t* port, const termios2& settings) {
    waitTransmitEnd(port);
    return putSettings(port, settings) ? SERIAL_OK : SERIAL_SETTINGS_ERROR;
}

// The shared path of the character setters: read the device's settings, let change edit its own
// flags, write everything back, then record the value. A value of count or more is refused before
// change runs, so change may index a table with it.
template <class Change>
serial_status_t changeCharacterSettings(serial_t* port, uint32_t value, uint32_t count, uint32_t& recorded,
                                        Change change) {
    if (!port->open)
        return SERIAL_PORT_CLOSED_ERROR;
    termios2 settings{};
    if (!getSettings(port, settings))
        return SERIAL_SETTINGS_ERROR;
    if (value >= count)
        return SERIAL_UNKNOWN_ERROR;
    change(settings);
    if (const serial_status_t status = writeCharacterSettings(port, settings); status != SERIAL_OK)
        return status;
    recorded = value;
    return SERIAL_OK;
}

// Start bit, data bits, parity bit if set, one or two stop bits. 8 data bits without parity and
// one stop bit give 1 + 8 + 0 + 1 + 0 = 10; 7 data bits (index 2), even parity and two stop bits
// give 11.
uint32_t bitsPerCharacter(const serial_t* port) {
    const uint32_t data = port->dataBits < 3 ? 5 + port->dataBits : 8;
    return 1 + data + (port->parity != SERIAL_PARITY_NONE ? 1 : 0) + 1 + (port->stopBits == 1 ? 1 : 0);
}

// VTIME counts tenths of a second in one byte. Rounding is upwards: 1 ms and 100 ms give 1, 101 ms
// gives 2. Rounded down, 1 to 99 ms would become 0, which means no wait at all.
uint8_t readWaitTenths(int32_t timeoutMs) {
    if (timeoutMs == 0)
        return 0;
    if (timeoutMs < 0)
        return 1;
    if (timeoutMs > 25000)
        return 250;
    return static_cast<uint8_t>((timeoutMs + 99) / 100);
}

// One byte: 1 when it came, 0 when the wait passed, -1 when the read failed.
int readOne(serial_t* port, uint8_t& byte) {
    for (;;) {
        const ssize_t got = port->priv->control->read(fdOf(port), &byte, 1);
        if (got == 1)
            return 1;
        if (got == 0)
            return 0;
        // A signal starts the read over, and with it the full VTIME wait.
        if (errno == EINTR)
            continue;
        port->priv->lastError = errno;
        return -1;
    }
}

// Fits readOne to SerialByteSource; the context is the serial_t that serial_read hands over.
int readFromPort(void* port, uint8_t& byte) { return readOne(static_cast<serial_t*>(port), byte); }

}  // namespace

// Pulls single bytes from next until buffer holds count data bytes or next stops giving. A failure
// after at least one stored byte does not show in the status: what came is delivered, and
// SERIAL_READ_ERROR is kept for a read that stored nothing. With marks, one data byte can take
// three calls of next.
serial_status_t serial_decode_input(bool parityMarks, SerialByteSource next, void* context, uint8_t* buffer,
                                    size_t count, size_t* received) {
    size_t stored = 0;
    if (!parityMarks) {
        int got = 0;
        // The count is tested first, so no byte is taken from the source without a place for it in
        // buffer.
        while (stored < count && (got = next(context, buffer[stored])) == 1)
            ++stored;
        *received = stored;
        return stored == 0 && got < 0 ? SERIAL_READ_ERROR : SERIAL_OK;
    }
    // The terminal marks a byte received in error as 0xFF 0x00 and doubles a
    // received 0xFF.
    bool parityError = false;
    // Tells a failed or malformed read from a wait that merely passed.
    bool brokenOff = false;
    while (stored < count) {
        uint8_t byte = 0;
        int got = next(context, byte);
        if (got <= 0) {
            brokenOff = got < 0;
            break;
        }
        // With marks, the input 0x41 0xFF 0xFF 0xFF 0x00 0x42 stores 0x41, 0xFF and 0x42 and
        // returns SERIAL_PARITY_ERROR, because 0x42 came behind a mark.
        if (byte != 0xFF) {
            buffer[stored++] = byte;
            continue;
        }
        uint8_t second = 0;
        if ((got = next(context, second)) <= 0) {
            brokenOff = got < 0;
            break;
        }
        if (second == 0xFF) {
            buffer[stored++] = 0xFF;
            continue;
        }
        if (second != 0x00) {
            brokenOff = true;
            break;
        }
        // The byte behind a mark is stored as it is, even 0xFF. A break on the line arrives as
        // 0xFF 0x00 0x00 and so gives a zero byte with the parity status.
        uint8_t data = 0;
        if ((got = next(context, data)) <= 0) {
            brokenOff = got < 0;
            break;
        }
        buffer[stored++] = data;
        parityError = true;
    }
    *received = stored;
    if (stored == 0 && brokenOff)
        return SERIAL_READ_ERROR;
    return parityError ? SERIAL_PARITY_ERROR : SERIAL_OK;
}

// serial_set_baud and noteTransmit both ask here, so an index outside the table is sent and
// estimated at the same 9600.
uint32_t serial_baud_rate(uint32_t index) { return index < kSerialBaudCount ? kRates[index] : 9600; }

// Setting the system's time does not move this clock, so a pending transmit end stays right. It
// wraps after 2^32 ms, about 49.7 days; compare two values by their signed difference.
uint32_t serial_now_ms() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

// Null when either allocation fails, with nothing left allocated. Otherwise priv is set, and the
// other functions use it without a check.
serial_t* serial_new() {
    auto* port = new (std::nothrow) serial_t;
    if (!port)
        return nullptr;
    port->priv = new (std::nothrow) serial_private_t;
    if (!port->priv) {
        delete port;
        return nullptr;
    }
    return port;
}

void serial_free(serial_t* port) {
    if (!port)
        return;
    if (port->open) {
        // Unsent output is dropped, then the estimate is waited out, since a byte on the line
        // still needs the present format. The saved settings go back before the close because they
        // need the descriptor.
        flushBoth(port);
        waitTransmitEnd(port);
        putSettings(port, port->priv->saved);
        ::close(fdOf(port));
    }
    delete port->priv;
    delete port;
}

void serial_set_device(serial_t* port, const std::string& path) { port->device = path; }
const std::string& serial_get_device(const serial_t* port) { return port->device; }

void serial_set_line_control(serial_t* port, SerialLineControl* control) {
    port->priv->control = control ? control : &SerialLineControl::system();
}

// Puts the line in raw mode, then runs the setters on the values the record already holds, so a
// port opened again gets its last settings back.
serial_status_t serial_open(serial_t* port) {
    if (port->open)
        return SERIAL_OPEN_ERROR;
    // Opened without waiting for the carrier line; the descriptor blocks
    // again (within the read wait) once the port ignores that line.
    const int fd = ::open(port->device.c_str(), O_RDWR | O_NOCTTY | O_SYNC | O_NONBLOCK);
    if (fd < 0) {
        port->priv->lastError = errno;
        return SERIAL_OPEN_ERROR;
    }
    // Set before the settings calls: fdOf reads this field, and the setters below refuse a port
    // that is not marked open.
    port->priv->fd = fd;
    port->open = 1;
    termios2 working{};
    if (!flushBoth(port) || !getSettings(port, working) || !getSettings(port, port->priv->saved)) {
        if (::close(fd) == 0)
            port->open = 0;
        return SERIAL_SETTINGS_ERROR;
    }
    // Raw mode; parity marking comes with parity (serial_set_parity), so a
    // plain read never sees a doubled 0xFF.
    termios2 raw{};
    // CREAD turns the receiver on, CLOCAL makes the port ignore the carrier line. All other flags
    // start at zero, so echo, line editing and byte translation are off.
    raw.c_cflag = CREAD | CLOCAL;
    // With VMIN 0 a read may return without data, here after half a second (VTIME 5) until
    // serial_read sets its own wait.
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 5;
    // serial_close leaves the estimate standing, so bytes sent in an earlier open of this record
    // can still be waited for here.
    waitTransmitEnd(port);
    putSettings(port, raw);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Only the data-line settings can fail an open; the modem lines are the
    // caller's business.
    serial_status_t status = serial_set_baud(port, port->baud);
    if (status == SERIAL_OK)
        status = serial_set_data_bits(port, port->dataBits);
    if (status == SERIAL_OK)
        status = serial_set_parity(port, port->parity);
    if (status == SERIAL_OK)
        status = serial_set_stop_bits(port, port->stopBits);
    if (status == SERIAL_OK)
        status = serial_set_flow_control(port, port->flowControl);
    if (status != SERIAL_OK) {
        if (::close(fd) == 0)
            port->open = 0;
        return status;
    }
    // Drops what came in while the rate and format were still being set.
    flushBoth(port);
    return SERIAL_OK;
}

// Does not put back the settings found at open; only serial_free does, on a port still open.
serial_status_t serial_close(serial_t* port) {
    if (!port->open)
        return SERIAL_PORT_CLOSED_ERROR;
    if (::close(fdOf(port)) != 0) {
        port->priv->lastError = errno;
        return SERIAL_CLOSE_ERROR;
    }
    port->open = 0;
    port->priv->fd = -1;
    return SERIAL_OK;
}

uint32_t serial_is_open(const serial_t* port) { return port->open; }

serial_status_t serial_set_baud(serial_t* port, uint32_t index) {
    if (!port->open)
        return SERIAL_PORT_CLOSED_ERROR;
    const uint32_t rate = serial_baud_rate(index);
    termios2 settings{};
    if (!getSettings(port, settings))
        return SERIAL_IOCTL_ERROR;
    // The input rate has its own copy of the rate bits, shifted by IBSHIFT, so both are cleared.
    // BOTHER makes the kernel take the rates from c_ispeed and c_ospeed as plain numbers, which
    // allows 250000, a rate without a B constant.
    settings.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    settings.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    settings.c_ispeed = rate;
    settings.c_ospeed = rate;
    if (!putSettings(port, settings))
        return SERIAL_IOCTL_ERROR;
    // The index is recorded as given: 12 runs at 9600, yet serial_get_baud returns 12.
    port->baud = index;
    return SERIAL_OK;
}

serial_status_t serial_set_data_bits(serial_t* port, uint32_t index) {
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    return changeCharacterSettings(port, index, 4, port->dataBits, [index](termios2& s) {
        s.c_cflag = (s.c_cflag & ~CSIZE) | kSizes[index];
    });
}

// Parity and PARMRK go on and off together, because serial_read goes by port->parity when it
// decides whether to decode marks. Out of step, a doubled 0xFF would reach the caller, or a plain
// 0xFF would be taken for the start of a mark.
serial_status_t serial_set_parity(serial_t* port, uint32_t kind) {
    return changeCharacterSettings(port, kind, 5, port->parity, [kind](termios2& s) {
        if (kind == SERIAL_PARITY_NONE) {
            s.c_cflag &= ~PARENB;
            s.c_iflag &= ~(INPCK | PARMRK);
            return;
        }
        s.c_iflag |= INPCK | PARMRK;
        s.c_cflag |= PARENB;
        const bool odd = kind == SERIAL_PARITY_ODD || kind == SERIAL_PARITY_MARK;
        // CMSPAR turns the parity bit into a constant: 1 with PARODD (mark), 0 without it (space).
        const bool stick = kind == SERIAL_PARITY_MARK || kind == SERIAL_PARITY_SPACE;
        s.c_cflag = odd ? s.c_cflag | PARODD : s.c_cflag & ~PARODD;
        s.c_cflag = stick ? s.c_cflag | CMSPAR : s.c_cflag & ~CMSPAR;
    });
}

serial_status_t serial_set_stop_bits(serial_t* port, uint32_t index) {
    return changeCharacterSettings(port, index, 2, port->stopBits, [index](termios2& s) {
        s.c_cflag = index == 1 ? s.c_cflag | CSTOPB : s.c_cflag & ~CSTOPB;
    });
}

serial_status_t serial_set_flow_control(serial_t* port, uint32_t kind) {
    if (!port->open)
        return SERIAL_PORT_CLOSED_ERROR;
    SerialLineControl& control = *port->priv->control;
    if (kind == SERIAL_FLOW_TOGGLE) {
        serial_rs485 rs485{};
        if (const int error = control.getRs485(fdOf(port), rs485); error != 0) {
            port->priv->lastError = error;
            std::printf("get 485 error error=%d '%s' \n", error, std::strerror(error));
            return SERIAL_UNKNOWN_ERROR;
        }
        std::printf("get 485 OK \n");
        // The driver itself raises RTS while it sends and drops it afterwards, with no delay on
        // either side. The other flags stay as the driver reported them.
        rs485.flags |= SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND;
        rs485.flags &= ~SER_RS485_RTS_AFTER_SEND;
        rs485.delay_rts_before_send = 0;
        rs485.delay_rts_after_send = 0;
        if (const int error = control.setRs485(fdOf(port), rs485); error != 0) {
            port->priv->lastError = error;
            return SERIAL_UNKNOWN_ERROR;
        }
        port->flowControl = kind;
        return SERIAL_OK;
    }
    // Leaving toggle has to switch RS-485 off, or the driver would go on moving RTS. The result is
    // not looked at, so a port that refuses RS-485 calls can still take the other kinds.
    const serial_rs485 off{};
    control.setRs485(fdOf(port), off);
    return changeCharacterSettings(port, kind, 3, port->flowControl, [kind](termios2& s) {
        // Each kind also clears the flags of the others, so hardware and XON/XOFF control are not
        // on together after this change.
        s.c_cflag = kind == SERIAL_FLOW_HARDWARE ? s.c_cflag | CRTSCTS : s.c_cflag & ~CRTSCTS;
        s.c_iflag = kind == SERIAL_FLOW_XONXOFF ? s.c_iflag | (IXON | IXOFF | IXANY)
                                                : s.c_iflag & ~(IXON | IXOFF | IXANY);
    });
}

namespace {

// The set call writes all modem lines at once, so the present ones are read first and one bit is
// changed; otherwise setting DTR could drop RTS as well. The new state is recorded only after the
// device took it.
serial_status_t setModemLine(serial_t* port, uint32_t state, int line, uint32_t& recorded) {
    SerialLineControl& control = *port->priv->control;
    int lines = 0;
    if (const int error = control.getModemLines(fdOf(port), lines); error != 0) {
        port->priv->lastError = error;
        return SERIAL_IOCTL_ERROR;
    }
    if (state > 1)
        return SERIAL_UNKNOWN_ERROR;
    lines = state ? lines | line : lines & ~line;
    if (const int error = control.setModemLines(fdOf(port), lines); error != 0) {
        port->priv->lastError = error;
        return SERIAL_IOCTL_ERROR;
    }
    recorded = state;
    return SERIAL_OK;
}

}  // namespace

serial_status_t serial_set_dtr(serial_t* port, uint32_t state) {
    if (!port->open)
        return SERIAL_PORT_CLOSED_ERROR;
    return setModemLine(port, state, TIOCM_DTR, port->dtr);
}

serial_status_t serial_set_rts(serial_t* port, uint32_t state) {
    if (!port->open)
        return SERIAL_PORT_CLOSED_ERROR;
    // Queued bytes go out first, so that RTS does not change while they are being sent.
    serial_drain(port);
    return setModemLine(port, state, TIOCM_RTS, port->rts);
}

bool serial_has_modem_lines(serial_t* port) {
    if (!port->open)
        return false;
    int lines = 0;
    const int error = port->priv->control->getModemLines(fdOf(port), lines);
    // Success is error 0 and gives true; so does a failure of another kind, such as EIO.
    // serial_last_error is left alone.
    return !lacksModemLines(error);
}

int serial_last_error(const serial_t* port) { return port->priv->lastError; }

uint32_t serial_get_baud(const serial_t* port) { return port->baud; }
uint32_t serial_get_data_bits(const serial_t* port) { return port->dataBits; }
uint32_t serial_get_parity(const serial_t* port) { return port->parity; }
uint32_t serial_get_stop_bits(const serial_t* port) { return port->stopBits; }
uint32_t serial_get_flow_control(const serial_t* port) { return port->flowControl; }
uint32_t serial_get_dtr(const serial_t* port) { return port->dtr; }
uint32_t serial_get_rts(const serial_t* port) { return port->rts; }

serial_status_t serial_set_break(serial_t* port, uint32_t flag) {
    if (!port->open)
        return SERIAL_PORT_CLOSED_ERROR;
    // Only the low eight bits count: 0x01 starts a break, 0x100 ends it.
    if (const int error = port->priv->control->setBreak(fdOf(port), (flag & 0xFF) != 0); error != 0) {
        port->priv->lastError = error;
        return SERIAL_IOCTL_ERROR;
    }
    return SERIAL_OK;
}

// A wait that passes without data is SERIAL_OK with received 0. The wait is per byte: 10 bytes at
// 100 ms can take about a second. On a closed port received is not touched.
serial_status_t serial_read(serial_t* port, uint8_t* buffer, size_t count, size_t* received, int32_t timeoutMs) {
    if (!port->open)
        return SERIAL_PORT_CLOSED_ERROR;
    *received = 0;
    if (count == 0)
        return SERIAL_OK;
    const uint8_t wait = readWaitTenths(timeoutMs);
    termios2 settings{};
    if (!getSettings(port, settings))
        return SERIAL_SETTINGS_ERROR;
    // Written only when the wait differs, since each write first sits out the transmit estimate;
    // reads that repeat a timeout skip that delay.
    if (settings.c_cc[VTIME] != wait) {
        settings.c_cc[VTIME] = wait;
        waitTransmitEnd(port);
        putSettings(port, settings);
    }
    return serial_decode_input(port->parity != SERIAL_PARITY_NONE, &readFromPort, port, buffer, count, received);
}

namespace {

// Moves the transmit-end estimate on by the line time of `count` bytes.
void noteTransmit(serial_t* port, size_t count) {
    const uint32_t now = serial_now_ms();
    const uint32_t end = port->priv->transmitEnd;
    // A pending end is moved on; an idle port starts with 10 ms on top of the line time. 100 bytes
    // of 10 bits at 115200 take 100 * 10 * 1000 / 115200 = 8 ms, so the end is now + 18.
    const uint32_t pending = end != 0 && static_cast<int32_t>(end - now) > 0 ? end - now : 10;
    const uint64_t lineMs = uint64_t(bitsPerCharacter(port)) * count * 1000u / serial_baud_rate(port->baud);
    port->priv->transmitEnd = now + pending + static_cast<uint32_t>(lineMs);
}

// One write(2), started again when a signal cut it short; -1 with errno.
ssize_t writeOnce(serial_t* port, const uint8_t* bytes, size_t length) {
    ssize_t sent;
    do {
        sent = ::write(fdOf(port), bytes, length);
    } while (sent < 0 && errno == EINTR);
    return sent;
}

}  // namespace

serial_status_t serial_write(serial_t* port, const uint8_t* bytes, size_t length, size_t* written) {
    if (!port->open)
        return SERIAL_PORT_CLOSED_ERROR;
    // Noted before the write, which may block while bytes are already leaving. The whole length
    // counts, whatever the write then takes.
    noteTransmit(port, length);
    const ssize_t sent = writeOnce(port, bytes, length);
    if (sent < 0) {
        port->priv->lastError = errno;
        *written = 0;
        return SERIAL_WRITE_ERROR;
    }
    *written = static_cast<size_t>(sent);
    return SERIAL_OK;
}

serial_status_t serial_write_ready(serial_t* port, const uint8_t* bytes, size_t length, size_t* written,
                                   int32_t waitMs) {
    if (!port->open)
        return SERIAL_PORT_CLOSED_ERROR;
    *written = 0;
    pollfd room{fdOf(port), POLLOUT, 0};
    const int ready = ::poll(&room, 1, waitMs);
    if (ready < 0 && errno != EINTR) {
        port->priv->lastError = errno;
        return SERIAL_SELECT_ERROR;
    }
    // No room in time and a signal during the wait both end as SERIAL_OK with written 0, so the
    // caller can try again.
    if (ready <= 0)
        return SERIAL_OK;
    // Room for some bytes is no room for all: a blocking write would wait
    // for the rest, so this one write does not block. Reads keep their
    // blocking wait (VTIME), so the flag is put back at once.
    const int flags = ::fcntl(fdOf(port), F_GETFL);
    ::fcntl(fdOf(port), F_SETFL, flags | O_NONBLOCK);
    const ssize_t sent = writeOnce(port, bytes, length);
    // Kept before the flags are put back, as that call may change errno. EAGAIN means that the
    // room was gone by the time of the write and counts as nothing written.
    const int error = errno;
    ::fcntl(fdOf(port), F_SETFL, flags);
    if (sent < 0 && error != EAGAIN) {
        port->priv->lastError = error;
        return SERIAL_WRITE_ERROR;
    }
    if (sent > 0) {
        *written = static_cast<size_t>(sent);
        // Only the bytes the kernel took are counted here.
        noteTransmit(port, *written);
    }
    return SERIAL_OK;
}

// TCSBRK with a nonzero argument sends no break but waits until the output has left. SERIAL_OK is
// returned on a closed port too.
serial_status_t serial_drain(serial_t* port) {
    if (port->open)
        ::ioctl(fdOf(port), TCSBRK, 1);
    return SERIAL_OK;
}

serial_status_t serial_flush(serial_t* port) {
    if (!port->open)
        return SERIAL_PORT_CLOSED_ERROR;
    return flushBoth(port) ? SERIAL_OK : SERIAL_FLUSH_ERROR;
}

// Reads and discards until nothing waits, through the line control, so a simulated line is emptied
// as well. With VTIME 0 the last read returns at once; the earlier wait is put back afterwards.
void serial_purge_input(serial_t* port) {
    termios2 settings{};
    if (!port->open || !getSettings(port, settings))
        return;
    const cc_t kept = settings.c_cc[VTIME];
    settings.c_cc[VTIME] = 0;
    waitTransmitEnd(port);
    putSettings(port, settings);
    uint8_t chunk[64];
    while (port->priv->control->read(fdOf(port), chunk, sizeof chunk) > 0) {
    }
    settings.c_cc[VTIME] = kept;
    waitTransmitEnd(port);
    putSettings(port, settings);
}

uint32_t serial_transmit_end(const serial_t* port) { return port->priv->transmitEnd; }

void serial_set_user_data(serial_t* port, void* data) { port->userData = data; }
void* serial_get_user_data(const serial_t* port) { return port ? port->userData : nullptr; }

}  // namespace devices
