// The RS-232 worker against a peer on a pseudo-terminal: requests served in
// posting order, the read's time windows, bursts beyond the buffer, parity
// errors, failures through the result, a device that goes away, and the
// stop of a worker with work in hand.
#include "devices/serial/rs232_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "devices/serial/serial_line_control.h"
#include "devices/serial/serial_port.h"
#include "devices/serial/serial_port_lock.h"
#include "tests/devices/log_collector.h"
#include "tests/devices/pty_hang_up.h"
#include "tests/devices/pty_pair.h"
#include "tests/devices/result_wait.h"
#include "tests/devices/simulated_line.h"

namespace devices {
namespace {

using testing::msSince;
using testing::PtyPair;
using testing::waitDone;

std::shared_ptr<Rs232ThreadResult> openAt9600(Rs232Thread& port, const PtyPair& pty) {
    return port.open(pty.slavePath(), 3, 3, SERIAL_PARITY_NONE, 0, SERIAL_FLOW_OFF);
}

TEST(Rs232Thread, RequestsPostedTogetherAreServedInOrder) {
    PtyPair pty;
    Rs232Thread port;
    auto opened = openAt9600(port, pty);
    auto written = port.write(std::string("ping\0!", 6));
    auto read = port.read();
    EXPECT_EQ(pty.receive(6, 1000), (std::vector<uint8_t>{'p', 'i', 'n', 'g', 0, '!'}));
    pty.send({'p', 'o', 'n', 'g'});
    ASSERT_TRUE(waitDone(*read));
    EXPECT_FALSE(opened->busy());
    EXPECT_FALSE(opened->error()) << opened->errorText();
    EXPECT_FALSE(written->error());
    EXPECT_EQ(read->getData(), "pong");
    EXPECT_FALSE(read->isParityError());
}

TEST(Rs232Thread, ASilentDeviceEndsTheReadAfterTheFirstByteWait) {
    PtyPair pty;
    Rs232Thread port;
    ASSERT_TRUE(waitDone(*openAt9600(port, pty)));
    const auto start = std::chrono::steady_clock::now();
    auto read = port.read();
    ASSERT_TRUE(waitDone(*read));
    EXPECT_GE(msSince(start), 95);
    EXPECT_LT(msSince(start), 300);
    EXPECT_EQ(read->getData(), "");
    EXPECT_FALSE(read->error());
}

TEST(Rs232Thread, ABurstEndsItsReadShortlyAfterItsLastByte) {
    PtyPair pty;
    Rs232Thread port;
    ASSERT_TRUE(waitDone(*openAt9600(port, pty)));
    // A first-byte wait far longer than the default, so that a slow machine
    // cannot end the read before the burst: the read must end by the
    // inter-byte wait (20 ms) after it, long before the first-byte one.
    ASSERT_TRUE(waitDone(*port.setReadTimeouts(10000, 20)));
    auto read = port.read();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    pty.send({1, 2, 3, 4, 5});
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitDone(*read));
    EXPECT_EQ(read->getData(), std::string("\1\2\3\4\5"));
    EXPECT_GE(msSince(sent), 15);
    EXPECT_LT(msSince(sent), 5000);
}

TEST(Rs232Thread, AReadTakesAtMost2048BytesAndTheNextOneTheRest) {
    PtyPair pty;
    Rs232Thread port;
    ASSERT_TRUE(waitDone(*openAt9600(port, pty)));
    pty.send(std::vector<uint8_t>(3000, 0x5A));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto first = port.read();
    auto second = port.read();
    ASSERT_TRUE(waitDone(*second));
    EXPECT_EQ(first->getData().size(), 2048u);
    EXPECT_EQ(second->getData().size(), 952u);
}

TEST(Rs232Thread, AByteReceivedWithAParityErrorIsDeliveredAndFlagged) {
    PtyPair pty;
    testing::SimulatedLine line;
    line.scriptedOnly = false;
    Rs232Thread port(&line);
    ASSERT_TRUE(waitDone(*port.open(pty.slavePath(), 3, 3, SERIAL_PARITY_EVEN, 0, SERIAL_FLOW_OFF)));
    line.script({0x31, 0xFF, 0x00, 0x32});
    auto read = port.read();
    ASSERT_TRUE(waitDone(*read));
    EXPECT_EQ(read->getData(), "12");
    EXPECT_TRUE(read->isParityError());
}

TEST(Rs232Thread, FailuresArriveThroughTheResultAndTheWorkerGoesOn) {
    PtyPair pty;
    Rs232Thread port;
    auto early = port.write("x");
    auto earlyRead = port.read();
    auto missing = port.open("/dev/no-such-tty", 3, 3, 0, 0, 0);
    auto opened = openAt9600(port, pty);
    auto same = port.setParity(SERIAL_PARITY_NONE);
    auto closed = port.close();
    auto closedAgain = port.close();
    ASSERT_TRUE(waitDone(*closedAgain));
    EXPECT_TRUE(early->error());
    EXPECT_EQ(early->errorText(), "rs232:port closed error");
    EXPECT_TRUE(earlyRead->error());
    EXPECT_TRUE(missing->error());
    EXPECT_EQ(missing->errorText(), "port '/dev/no-such-tty' open error");
    EXPECT_FALSE(opened->error()) << opened->errorText();
    EXPECT_FALSE(same->error());
    EXPECT_FALSE(closed->error());
    EXPECT_FALSE(closedAgain->error());
}

TEST(Rs232Thread, TwoPortsMayOpenOneDeviceAndTheRegistrySeesItShared) {
    PtyPair pty;
    Rs232Thread a, b;
    auto first = openAt9600(a, pty);
    auto second = openAt9600(b, pty);
    ASSERT_TRUE(waitDone(*first) && waitDone(*second));
    EXPECT_FALSE(first->error());
    EXPECT_FALSE(second->error());
    EXPECT_EQ(serialPortClaims(pty.slavePath()) & kSharedClaim, kSharedClaim);
    ASSERT_TRUE(waitDone(*a.close()));
    ASSERT_TRUE(waitDone(*b.close()));
    EXPECT_EQ(serialPortClaims(pty.slavePath()), 0);
}

TEST(Rs232Thread, ADeviceThatGoesAwayIsReportedOnceAndNotRetriedInATightLoop) {
    testing::LogCollector log;
    PtyPair pty;
    {
        Rs232Thread port;
        ASSERT_TRUE(waitDone(*openAt9600(port, pty)));
        pty.send({0xAA});
        pty.closeMaster();
        std::vector<std::shared_ptr<Rs232ThreadReadResult>> reads;
        for (int i = 0; i < 5; ++i)
            reads.push_back(port.read());
        ASSERT_TRUE(waitDone(*reads.back()));
        int failed = 0;
        for (const auto& read : reads)
            failed += read->error();
        EXPECT_GE(failed, 4);
        EXPECT_EQ(reads.back()->errorText(), "rs232:port closed error");
    }
    EXPECT_EQ(log.count("lost"), 1);
}

// Counts the port's byte reads, so that a test knows a read is under way.
class ReadCountingLine : public SerialLineControl {
public:
    ssize_t read(int fd, void* buffer, size_t count) override {
        ++reads;
        return SerialLineControl::read(fd, buffer, count);
    }
    std::atomic<int> reads{0};
};

TEST(Rs232Thread, DroppingThePortEndsAReadInProgressAndFailsWhatIsStillQueued) {
    PtyPair pty;
    ReadCountingLine line;
    auto port = std::make_unique<Rs232Thread>(&line);
    ASSERT_TRUE(waitDone(*openAt9600(*port, pty)));
    // A read that would wait half a minute for its first byte: the drop must
    // end it, not wait for it.
    ASSERT_TRUE(waitDone(*port->setReadTimeouts(30000, 30000)));
    const int readsBefore = line.reads.load();
    auto reading = port->read();
    std::vector<std::shared_ptr<Rs232ThreadResult>> queued;
    for (int i = 0; i < 3; ++i)
        queued.push_back(port->write("abc"));
    ASSERT_TRUE(testing::eventually([&] { return line.reads.load() > readsBefore; })) << "the read never started";
    const auto start = std::chrono::steady_clock::now();
    port.reset();
    // The drop waits for the worker to see it at its next poll; the bound
    // leaves a loaded machine room for that and is still far below the
    // read's own wait.
    EXPECT_LT(msSince(start), 10000) << "the drop waited for the read";
    EXPECT_FALSE(reading->busy());
    EXPECT_FALSE(reading->error());
    for (const auto& result : queued) {
        EXPECT_FALSE(result->busy());
        EXPECT_TRUE(result->error());
    }
}

TEST(Rs232Thread, AWriteBeyondTheDevicesBuffersArrivesWholeWhileThePeerReads) {
    PtyPair pty;
    Rs232Thread port;
    ASSERT_TRUE(waitDone(*port.open(pty.slavePath(), 7, 3, SERIAL_PARITY_NONE, 0, SERIAL_FLOW_OFF)));
    std::string bytes(256 * 1024, 0);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    auto written = port.write(bytes);
    const std::vector<uint8_t> got = pty.receive(bytes.size(), 10000);
    ASSERT_TRUE(waitDone(*written));
    EXPECT_FALSE(written->error()) << written->errorText();
    EXPECT_EQ(std::string(got.begin(), got.end()), bytes);
}

TEST(Rs232Thread, DroppingThePortEndsAWriteTheDeviceNeverTakes) {
    PtyPair pty;  // its master is never read: the device takes nothing once the buffers are full
    auto port = std::make_unique<Rs232Thread>();
    ASSERT_TRUE(waitDone(*port->open(pty.slavePath(), 7, 3, SERIAL_PARITY_NONE, 0, SERIAL_FLOW_OFF)));
    auto writing = port->write(std::string(1 << 20, 'x'));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(writing->busy()) << "the pseudo-terminal took a megabyte";
    auto queued = port->write("after");
    const auto start = std::chrono::steady_clock::now();
    {
        testing::HangUpUnlessDone watchdog(pty, std::chrono::milliseconds(10000));
        port.reset();
    }
    EXPECT_LT(msSince(start), 10000) << "the drop waited for the device";
    EXPECT_FALSE(writing->busy());
    EXPECT_TRUE(writing->error());
    EXPECT_EQ(writing->errorText(), "rs232:port dropped");
    EXPECT_TRUE(queued->error());
}

}  // namespace
}  // namespace devices
