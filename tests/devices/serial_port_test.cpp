// The serial-port layer on pseudo-terminals: defaults, open and close, the
// settings as the terminal holds them, reads with their per-byte waits and
// parity marks, the transmit-end estimate, modem lines on a simulated line,
// and a peer that hangs up.
#include "devices/serial/serial_port.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "devices/serial/serial_line_control.h"
#include "tests/devices/pty_pair.h"
#include "tests/devices/simulated_line.h"

namespace devices {
namespace {

using testing::PtyPair;
using testing::SimulatedLine;

// A record from serial_new has to go back through serial_free, which a plain delete would bypass.
// unique_ptr does not call this for a null pointer.
struct PortDeleter {
    void operator()(serial_t* port) const { serial_free(port); }
};
using Port = std::unique_ptr<serial_t, PortDeleter>;

// The rate is an index into the rate table, not a number of baud: 7 stands for 115200 and 3 for
// 9600.
Port openPort(const PtyPair& pty, uint32_t baud = 7) {
    Port port(serial_new());
    serial_set_device(port.get(), pty.slavePath());
    // Written straight into the record, since serial_set_baud refuses to work on a closed port;
    // opening then applies it.
    port->baud = baud;
    EXPECT_EQ(serial_open(port.get()), SERIAL_OK);
    return port;
}

// The settings the terminal holds, read through a descriptor of our own.
termios2 terminalSettings(const PtyPair& pty) {
    // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal. termios2
    // is used because it holds the speed as a plain number, so that a rate such as 250000 can be
    // compared directly.
    const int fd = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
    termios2 settings{};
    EXPECT_EQ(::ioctl(fd, TCGETS2, &settings), 0);
    ::close(fd);
    return settings;
}

// Returns just the bytes that came, so an empty vector means none. The wait applies to each byte,
// not to the whole read, and the status is dropped unless the caller asks for it.
std::vector<uint8_t> readAll(serial_t* port, size_t count, int32_t timeoutMs, serial_status_t* status = nullptr) {
    std::vector<uint8_t> buffer(count);
    size_t got = 0;
    const serial_status_t s = serial_read(port, buffer.data(), count, &got, timeoutMs);
    if (status)
        *status = s;
    buffer.resize(got);
    return buffer;
}

int64_t msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// On a closed port the setters, reads, writes, flush and close all report the same error. Draining
// succeeds, as nothing is waiting to be sent, and the getters answer from the record.
TEST(SerialPort, ANewRecordHasTheDefaultSettingsAndEveryOperationButTheGettersNeedsAnOpenPort) {
    Port port(serial_new());
    EXPECT_EQ(serial_get_device(port.get()), "/dev/ttyS0");
    EXPECT_EQ(serial_settings_text(port.get()),
              "device: /dev/ttyS0, baud: 115200, data bits: 8, parity: none, stop bits: 1, flow control: off");
    uint8_t byte = 0;
    size_t n = 0;
    EXPECT_EQ(serial_set_baud(port.get(), 3), SERIAL_PORT_CLOSED_ERROR);
    EXPECT_EQ(serial_set_data_bits(port.get(), 0), SERIAL_PORT_CLOSED_ERROR);
    EXPECT_EQ(serial_set_parity(port.get(), 1), SERIAL_PORT_CLOSED_ERROR);
    EXPECT_EQ(serial_set_stop_bits(port.get(), 1), SERIAL_PORT_CLOSED_ERROR);
    EXPECT_EQ(serial_set_flow_control(port.get(), 1), SERIAL_PORT_CLOSED_ERROR);
    EXPECT_EQ(serial_set_dtr(port.get(), 1), SERIAL_PORT_CLOSED_ERROR);
    EXPECT_EQ(serial_set_rts(port.get(), 1), SERIAL_PORT_CLOSED_ERROR);
    EXPECT_EQ(serial_set_break(port.get(), 1), SERIAL_PORT_CLOSED_ERROR);
    EXPECT_EQ(serial_read(port.get(), &byte, 1, &n, 0), SERIAL_PORT_CLOSED_ERROR);
    EXPECT_EQ(serial_write(port.get(), &byte, 1, &n), SERIAL_PORT_CLOSED_ERROR);
    EXPECT_EQ(serial_flush(port.get()), SERIAL_PORT_CLOSED_ERROR);
    EXPECT_EQ(serial_close(port.get()), SERIAL_PORT_CLOSED_ERROR);
    EXPECT_EQ(serial_drain(port.get()), SERIAL_OK);
    // The getter returns the index, while the settings text above shows the rate it stands for.
    EXPECT_EQ(serial_get_baud(port.get()), 7u);
    EXPECT_EQ(serial_get_parity(port.get()), 0u);
}

TEST(SerialPort, TheNamesCoverTheirTablesAndNothingElse) {
    EXPECT_STREQ(serial_error_name(11), "port closed error");
    // One past the last entry gives a null pointer rather than a text, so a caller must check
    // before printing a name.
    EXPECT_EQ(serial_error_name(12), nullptr);
    EXPECT_EQ(serial_baud_name(9), nullptr);
    EXPECT_STREQ(serial_parity_name(2), "even");
    EXPECT_EQ(serial_parity_name(3), nullptr);
    EXPECT_STREQ(serial_flow_control_name(2), "xon/xoff");
    EXPECT_STREQ(serial_version(), "2.0.0");
    // Each byte becomes two lower-case digits and a space, including the last one. The character
    // dump below puts a dot for a byte that cannot be printed.
    EXPECT_EQ(serial_hex_dump(reinterpret_cast<const uint8_t*>("\x01\xAB"), 2), "01 ab ");
    EXPECT_EQ(serial_char_dump(reinterpret_cast<const uint8_t*>("A\x01z"), 3), "A.z");
}

TEST(SerialPort, OpeningAppliesTheRecordedSettingsAndASecondOpenIsRefused) {
    PtyPair pty;
    Port port(serial_new());
    serial_set_device(port.get(), pty.slavePath());
    // Settings written before the open must reach the terminal: index 3 becomes 9600 baud, and a
    // stop-bit value of 1 means two stop bits, seen as CSTOPB.
    port->baud = 3;
    port->dataBits = 2;
    port->stopBits = 1;
    ASSERT_EQ(serial_open(port.get()), SERIAL_OK);
    // The refused second open leaves the first one working, as the next check shows.
    EXPECT_EQ(serial_open(port.get()), SERIAL_OPEN_ERROR);
    EXPECT_TRUE(serial_is_open(port.get()));
    const termios2 s = terminalSettings(pty);
    EXPECT_EQ(s.c_ospeed, 9600u);
    // A pseudo-terminal keeps its character size at 8 bits whatever is set.
    EXPECT_EQ(serial_get_data_bits(port.get()), 2u);
    EXPECT_TRUE(s.c_cflag & CSTOPB);
    EXPECT_FALSE(s.c_iflag & PARMRK) << "no parity marking without parity";
    EXPECT_EQ(serial_close(port.get()), SERIAL_OK);
    EXPECT_FALSE(serial_is_open(port.get()));
}

TEST(SerialPort, AMissingDeviceDoesNotOpen) {
    Port port(serial_new());
    serial_set_device(port.get(), "/dev/no-such-serial-device");
    EXPECT_EQ(serial_open(port.get()), SERIAL_OPEN_ERROR);
    EXPECT_FALSE(serial_is_open(port.get()));
}

// The index given to the port and the speed that the terminal must then report.
struct RateCase {
    uint32_t index;
    uint32_t rate;
};

class SerialRates : public ::testing::TestWithParam<RateCase> {};

TEST_P(SerialRates, BytesGoBothWaysAtTheRateAndTheTerminalRunsAtIt) {
    PtyPair pty;
    // Opened at index 4, which is not among the cases, so that every case is a real change of
    // rate.
    Port port = openPort(pty, 4);
    ASSERT_EQ(serial_set_baud(port.get(), GetParam().index), SERIAL_OK);
    EXPECT_EQ(serial_get_baud(port.get()), GetParam().index);
    EXPECT_EQ(terminalSettings(pty).c_ospeed, GetParam().rate);
    // Values that a terminal not in raw mode could swallow or alter, such as 0x00 and the
    // flow-control character 0x11.
    const std::vector<uint8_t> out = {0x00, 0x11, 0xFF, 0x7E, 0x80};
    size_t written = 0;
    ASSERT_EQ(serial_write(port.get(), out.data(), out.size(), &written), SERIAL_OK);
    EXPECT_EQ(written, out.size());
    EXPECT_EQ(pty.receive(out.size(), 1000), out);
    // 0xFF is the byte that opens a parity mark. Without parity there is no marking, so both of
    // them must arrive once and unchanged.
    pty.send({0xFF, 0x41, 0x00, 0xFF});
    EXPECT_EQ(readAll(port.get(), 4, 200), (std::vector<uint8_t>{0xFF, 0x41, 0x00, 0xFF}))
        << "a plain read delivers 0xFF once";
}

// Indexes 9 and 1234 lie outside the table and fall back to 9600 baud, though the getter still
// returns the index that was set.
INSTANTIATE_TEST_SUITE_P(StandardAndOdd, SerialRates,
                         ::testing::Values(RateCase{0, 300}, RateCase{7, 115200}, RateCase{8, 250000},
                                           RateCase{9, 9600}, RateCase{1234, 9600}));

TEST(SerialPort, AnIndexOutsideTheRateTableRunsAt9600AndHasNoName) {
    PtyPair pty;
    Port port = openPort(pty);
    ASSERT_EQ(serial_set_baud(port.get(), 9), SERIAL_OK);
    EXPECT_EQ(serial_get_baud(port.get()), 9u);
    EXPECT_EQ(serial_baud_name(9), nullptr);
    // With no name to print, the text shows the index itself.
    EXPECT_NE(serial_settings_text(port.get()).find(", baud: 9, "), std::string::npos);
}

TEST(SerialPort, ASetterGivenAValueOutOfRangeChangesNothing) {
    PtyPair pty;
    Port port = openPort(pty);
    // Even parity is set first, so that a refused call which fell back to the default of no parity
    // would be noticed.
    ASSERT_EQ(serial_set_parity(port.get(), SERIAL_PARITY_EVEN), SERIAL_OK);
    // Both the record and the terminal must survive the refused calls, so the control flags are
    // kept for comparison.
    const termios2 before = terminalSettings(pty);
    EXPECT_EQ(serial_set_parity(port.get(), 5), SERIAL_UNKNOWN_ERROR);
    EXPECT_EQ(serial_set_data_bits(port.get(), 4), SERIAL_UNKNOWN_ERROR);
    EXPECT_EQ(serial_set_stop_bits(port.get(), 2), SERIAL_UNKNOWN_ERROR);
    EXPECT_EQ(serial_set_flow_control(port.get(), 4), SERIAL_UNKNOWN_ERROR);
    EXPECT_EQ(serial_get_parity(port.get()), uint32_t(SERIAL_PARITY_EVEN));
    EXPECT_EQ(terminalSettings(pty).c_cflag, before.c_cflag);
}

// A parity kind and the two flags that the terminal must hold for it.
struct ParityCase {
    uint32_t kind;
    bool parodd;
    bool cmspar;
};

class SerialParity : public ::testing::TestWithParam<ParityCase> {};

TEST_P(SerialParity, EachKindSetsItsFlagsAndMarkingComesWithParity) {
    PtyPair pty;
    Port port = openPort(pty);
    // Mark parity sets both PARODD and CMSPAR. Starting from it shows that the other kinds also
    // clear what they do not use: even parity, for example, must end with neither flag.
    ASSERT_EQ(serial_set_parity(port.get(), SERIAL_PARITY_MARK), SERIAL_OK);
    ASSERT_EQ(serial_set_parity(port.get(), GetParam().kind), SERIAL_OK);
    const termios2 s = terminalSettings(pty);
    const bool on = GetParam().kind != SERIAL_PARITY_NONE;
    // A pseudo-terminal clears PARENB itself; the marking flags stay.
    EXPECT_EQ(bool(s.c_iflag & PARMRK), on);
    EXPECT_EQ(bool(s.c_iflag & INPCK), on);
    if (on) {
        EXPECT_EQ(bool(s.c_cflag & PARODD), GetParam().parodd);
        EXPECT_EQ(bool(s.c_cflag & CMSPAR), GetParam().cmspar);
    }
}

// CMSPAR makes the parity bit fixed instead of computed, and PARODD then chooses its value: set
// for mark, clear for space.
INSTANTIATE_TEST_SUITE_P(Kinds, SerialParity,
                         ::testing::Values(ParityCase{SERIAL_PARITY_NONE, false, false},
                                           ParityCase{SERIAL_PARITY_ODD, true, false},
                                           ParityCase{SERIAL_PARITY_EVEN, false, false},
                                           ParityCase{SERIAL_PARITY_MARK, true, true},
                                           ParityCase{SERIAL_PARITY_SPACE, false, true}));

// The bytes as the terminal hands them over, and the data and status that one read must make of
// them.
struct MarkCase {
    const char* name;
    std::vector<uint8_t> line;
    std::vector<uint8_t> data;
    serial_status_t status;
};

class SerialParityMarks : public ::testing::TestWithParam<MarkCase> {};

// With marking on, the terminal delivers a byte with a parity error as 0xFF, 0x00 and the byte,
// and a genuine 0xFF as two. In the first case 0x41 passes, the doubled 0xFF becomes one, and 0xFF
// 0x00 0x42 becomes 0x42 with the parity error as status.
TEST_P(SerialParityMarks, ReadsDecodeTheMarksOfTheTerminal) {
    PtyPair pty;
    Port port = openPort(pty);
    SimulatedLine line;
    serial_set_line_control(port.get(), &line);
    // Parity must be on for the reads to decode marks; a port without it delivers 0xFF as plain
    // data.
    ASSERT_EQ(serial_set_parity(port.get(), SERIAL_PARITY_EVEN), SERIAL_OK);
    line.script(GetParam().line);
    serial_status_t status{};
    // The buffer has room for more than any case scripts, so the end of the script or a bad mark
    // ends the read, not a full buffer.
    EXPECT_EQ(readAll(port.get(), 16, 0, &status), GetParam().data);
    EXPECT_EQ(status, GetParam().status);
}

// What came before an unknown mark decides the status. With nothing before it the read fails;
// after good data it returns that data as a success, and after a parity error it keeps that error.
// Bytes behind the unknown mark are not delivered, and neither is a mark that is cut off.
INSTANTIATE_TEST_SUITE_P(
    Sequences, SerialParityMarks,
    ::testing::Values(MarkCase{"doubled and marked", {0x41, 0xFF, 0xFF, 0xFF, 0x00, 0x42}, {0x41, 0xFF, 0x42},
                               SERIAL_PARITY_ERROR},
                      MarkCase{"clean", {0x01, 0x02}, {0x01, 0x02}, SERIAL_OK},
                      MarkCase{"unknown mark first", {0xFF, 0x07}, {}, SERIAL_READ_ERROR},
                      MarkCase{"unknown mark after data", {0x30, 0xFF, 0x07, 0x31}, {0x30}, SERIAL_OK},
                      MarkCase{"unknown mark after an error", {0xFF, 0x00, 0x05, 0xFF, 0x09}, {0x05},
                               SERIAL_PARITY_ERROR},
                      MarkCase{"mark cut off", {0x10, 0xFF, 0x00}, {0x10}, SERIAL_OK},
                      MarkCase{"nothing", {}, {}, SERIAL_OK}),
    [](const ::testing::TestParamInfo<MarkCase>& info) {
        std::string name = info.param.name;
        // Test names may hold only letters, digits and underscores, so "mark cut off" becomes
        // "mark_cut_off".
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

TEST(SerialPort, TheReadWaitAppliesToEachByteAndZeroReturnsAtOnce) {
    PtyPair pty;
    Port port = openPort(pty);
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(readAll(port.get(), 4, 0).empty());
    EXPECT_LT(msSince(start), 50);
    start = std::chrono::steady_clock::now();
    // The terminal counts its wait in tenths of a second, so a wait of 1 ms becomes a full tenth
    // instead of none. The bounds of 90 and 400 ms allow for clock rounding and a slow machine.
    EXPECT_TRUE(readAll(port.get(), 1, 1).empty());
    const int64_t tenth = msSince(start);
    EXPECT_GE(tenth, 90);
    EXPECT_LT(tenth, 400);
    pty.send({1, 2});
    start = std::chrono::steady_clock::now();
    // Both bytes have been sent already, so even a wait of 30 seconds per byte must not delay the
    // return.
    EXPECT_EQ(readAll(port.get(), 2, 30000), (std::vector<uint8_t>{1, 2}));
    EXPECT_LT(msSince(start), 500);
}

TEST(SerialPort, AWriteSetsTheTransmitEndAndASettingsChangeWaitsForIt) {
    PtyPair pty;
    Port port = openPort(pty, 3);
    const std::vector<uint8_t> bytes(10, 0x55);
    size_t written = 0;
    const uint32_t before = serial_now_ms();
    ASSERT_EQ(serial_write(port.get(), bytes.data(), bytes.size(), &written), SERIAL_OK);
    // Ten bytes of ten bits each take about 10.4 ms at 9600 baud. The estimate is expected to lie
    // further ahead than that, at 19 to 22 ms from the time taken before the write.
    const uint32_t ahead = serial_transmit_end(port.get()) - before;
    EXPECT_GE(ahead, 19u);
    EXPECT_LE(ahead, 22u);
    // The change returns no earlier than the line's estimated end, however
    // late this thread got to it; a gap measured from here would depend on
    // how long the write took to come back on a loaded machine.
    const uint32_t end = serial_transmit_end(port.get());
    ASSERT_EQ(serial_set_parity(port.get(), SERIAL_PARITY_ODD), SERIAL_OK);
    // The difference is taken unsigned and then read as signed, so the comparison still holds if
    // the 32-bit millisecond counter wraps between the two times.
    EXPECT_GE(static_cast<int32_t>(serial_now_ms() - end), 0);
    // Once the wait is over the recorded end is cleared, so 0 means that nothing is left to wait
    // for.
    EXPECT_EQ(serial_transmit_end(port.get()), 0u);
}

TEST(SerialPort, APseudoTerminalHasNoModemLinesAndASimulatedLineCarriesThem) {
    PtyPair pty;
    Port port = openPort(pty);
    EXPECT_FALSE(serial_has_modem_lines(port.get()));
    EXPECT_EQ(serial_set_dtr(port.get(), 1), SERIAL_IOCTL_ERROR);
    // The status only says that the request failed; the kept system error tells a device without
    // modem lines from other failures.
    EXPECT_TRUE(lacksModemLines(serial_last_error(port.get())));
    SimulatedLine line;
    serial_set_line_control(port.get(), &line);
    EXPECT_TRUE(serial_has_modem_lines(port.get()));
    EXPECT_EQ(serial_set_dtr(port.get(), 1), SERIAL_OK);
    EXPECT_EQ(serial_set_rts(port.get(), 1), SERIAL_OK);
    EXPECT_EQ(line.modemLines, TIOCM_DTR | TIOCM_RTS);
    EXPECT_EQ(serial_set_dtr(port.get(), 0), SERIAL_OK);
    // Dropping DTR must leave RTS raised: each setter changes only its own bit.
    EXPECT_EQ(line.modemLines, TIOCM_RTS);
    EXPECT_EQ(serial_set_rts(port.get(), 2), SERIAL_UNKNOWN_ERROR);
    // The refused value 2 leaves the recorded state at 1.
    EXPECT_EQ(serial_get_rts(port.get()), 1u);
    // 0x100 is not zero, but its low byte is, so this switches the break off rather than on.
    EXPECT_EQ(serial_set_break(port.get(), 0x100), SERIAL_OK);
    EXPECT_FALSE(line.breakOn) << "only the low byte counts";
    EXPECT_EQ(serial_set_break(port.get(), 1), SERIAL_OK);
    EXPECT_TRUE(line.breakOn);
}

TEST(SerialPort, ToggleFlowControlSwitchesRs485OnAndAFailedReadRefusesIt) {
    PtyPair pty;
    Port port = openPort(pty);
    SimulatedLine line;
    serial_set_line_control(port.get(), &line);
    // Starting values that the switch must replace: RTS after sending gives way to RTS during
    // sending, and the delay of 7 becomes 0.
    line.rs485.flags = SER_RS485_RTS_AFTER_SEND;
    line.rs485.delay_rts_before_send = 7;
    ASSERT_EQ(serial_set_flow_control(port.get(), SERIAL_FLOW_TOGGLE), SERIAL_OK);
    EXPECT_EQ(line.rs485.flags, uint32_t(SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND));
    EXPECT_EQ(line.rs485.delay_rts_before_send, 0u);
    ASSERT_EQ(serial_set_flow_control(port.get(), SERIAL_FLOW_OFF), SERIAL_OK);
    EXPECT_EQ(line.rs485.flags, 0u);
    // From here on the line refuses its RS-485 requests. Toggle control then fails and the
    // recorded mode stays off, while hardware control can still be set.
    line.rs485Error = ENOTTY;
    EXPECT_EQ(serial_set_flow_control(port.get(), SERIAL_FLOW_TOGGLE), SERIAL_UNKNOWN_ERROR);
    EXPECT_EQ(serial_get_flow_control(port.get()), uint32_t(SERIAL_FLOW_OFF));
    ASSERT_EQ(serial_set_flow_control(port.get(), SERIAL_FLOW_HARDWARE), SERIAL_OK);
    EXPECT_TRUE(terminalSettings(pty).c_cflag & CRTSCTS);
}

TEST(SerialPort, APeerThatHangsUpMidFrameEndsTheReadWithAnErrorThatSaysTheDeviceIsGone) {
    PtyPair pty;
    Port port = openPort(pty);
    pty.send({0xAA, 0xBB});
    // Takes the two bytes out first, so that the read after the hang-up finds nothing left and has
    // to meet the failure itself.
    EXPECT_EQ(readAll(port.get(), 2, 100).size(), 2u);
    pty.closeMaster();
    serial_status_t status{};
    EXPECT_TRUE(readAll(port.get(), 4, 100, &status).empty());
    // Either status will do, as the test leaves open which step meets the hang-up first. The kept
    // system error must mean a missing device in both cases.
    EXPECT_TRUE(status == SERIAL_READ_ERROR || status == SERIAL_SETTINGS_ERROR) << status;
    EXPECT_TRUE(deviceGone(serial_last_error(port.get()))) << serial_last_error(port.get());
}

TEST(SerialPort, PurgingInputDropsWhatWaitsAndKeepsTheReadWait) {
    PtyPair pty;
    Port port = openPort(pty);
    // Sent from the master, the bytes need a moment to reach the slave's input, hence the pause
    // below; a purge before that would leave them to be read.
    pty.send(std::vector<uint8_t>(300, 7));
    ::usleep(20000);
    serial_purge_input(port.get());
    // VTIME counts tenths of a second, so 5 is a wait of half a second, which the purge must leave
    // in place.
    EXPECT_EQ(terminalSettings(pty).c_cc[VTIME], 5);
    EXPECT_TRUE(readAll(port.get(), 1, 0).empty());
}

}  // namespace
}  // namespace devices
