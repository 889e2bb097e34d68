// The held port and the SL500 channel over it, on a pseudo-terminal.
#include "devices/rfid/rs232_channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/devices/pty_pair.h"

namespace devices {
namespace {

using testing::PtyPair;

int64_t msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

TEST(Rs232Error, TheTextIsTheStatusTextAfterRs232) {
    // 11 is the last status with a text of its own; 12 lies beyond the table and gets the general
    // one.
    EXPECT_STREQ(rs232_error(11).what(), "rs232:port closed error");
    EXPECT_STREQ(rs232_error(12).what(), "rs232:unknown error");
    EXPECT_THROW(throwUnlessOk(SERIAL_WRITE_ERROR), rs232_error);
    EXPECT_NO_THROW(throwUnlessOk(SERIAL_OK));
}

TEST(Rs232Channel, ADefaultTimeOutWaitsTheHeldPortsHalfSecondAndAClosedPortFails) {
    PtyPair pty;
    rs232_t held;
    serial_set_device(held.port, pty.slavePath());
    uint8_t byte = 0;
    // Starts at 7 so that the later check for 0 proves that a call has written the count.
    size_t got = 7;
    EXPECT_FALSE(rs232PortRead(&held, &byte, 1, &got, 0));
    EXPECT_FALSE(rs232PortWrite(&held, &byte, 1, &got));
    ASSERT_EQ(serial_open(held.port), SERIAL_OK);
    const auto start = std::chrono::steady_clock::now();
    // A time-out of -1 selects the held port's own wait of half a second. Running out of time is
    // no failure: the call returns true with a count of 0.
    EXPECT_TRUE(rs232PortRead(&held, &byte, 1, &got, -1));
    EXPECT_EQ(got, 0u);
    EXPECT_GE(msSince(start), 450);
    EXPECT_LT(msSince(start), 900);
    const uint8_t out[3] = {1, 2, 3};
    EXPECT_TRUE(rs232PortWrite(&held, out, 3, &got));
    EXPECT_EQ(pty.receive(3, 500), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(Rs232Channel, AStoppableReadCollectsABurstAndEndsSoonAfterTheStop) {
    PtyPair pty;
    rs232_t held;
    engine::StopFlag stopping;
    // The port holds only a pointer to the flag, so the flag must outlive the reads.
    held.stopping = &stopping;
    serial_set_device(held.port, pty.slavePath());
    ASSERT_EQ(serial_open(held.port), SERIAL_OK);
    // The delay lets the read begin first, so that it has to wait for the bytes.
    std::thread peer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        pty.send({5, 6, 7});
    });
    uint8_t buffer[3] = {};
    size_t got = 0;
    // The read ends once the three bytes came; the time-out only bounds a
    // peer that is late (generous: the peer's thread may be slow to run).
    EXPECT_TRUE(rs232PortRead(&held, buffer, 3, &got, 10000));
    peer.join();
    EXPECT_EQ(got, 3u);
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        stopping.set();
    });
    const auto start = std::chrono::steady_clock::now();
    // A stopped read returns false, unlike one that merely ran out of time. The bound of 5000 ms
    // is half the time-out, so it separates the two even on a slow machine.
    EXPECT_FALSE(rs232PortRead(&held, buffer, 1, &got, 10000));
    stopper.join();
    EXPECT_LT(msSince(start), 5000) << "the read waited for its time-out, not for the stop";
}

}  // namespace
}  // namespace devices
