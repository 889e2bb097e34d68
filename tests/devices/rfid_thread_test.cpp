// The RFID worker against a simulated SL500 reader on a pseudo-terminal:
// connecting, the card on the reader, block reads and writes by card type,
// the light with its timed colours, requests without a reader, readers that
// answer garbage or nothing, the port search and the worker's stop.
#include "devices/rfid/rfid_thread.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <thread>

#include "devices/serial/serial_port_lock.h"
#include "tests/devices/log_collector.h"
#include "tests/devices/result_wait.h"
#include "tests/devices/simulated_sl500.h"
#include "tests/support/thread_wakeups.h"

namespace devices {
namespace {

using testing::msSince;
using testing::SimulatedSl500;

// waitDone asks its argument for busy(), while this result offers isBusy(). The wrapper holds only
// a reference, so the result must outlive it.
struct Polled {
    const RfidThreadResult& result;
    bool busy() const { return result.isBusy(); }
};

// The temporary wrapper lives until waitDone returns. False means that the result was still busy
// after waitDone's default ten seconds.
bool done(const RfidThreadResult& result) { return testing::waitDone(Polled{result}); }

using testing::eventually;

const std::vector<uint8_t> kClassicSerial = {0x11, 0x22, 0x33, 0x44};
// The simulator takes a serial as a vector and the worker takes it as a string of raw bytes, so
// each serial is kept in both forms.
const std::string kClassic(kClassicSerial.begin(), kClassicSerial.end());
const std::vector<uint8_t> kUltralightSerial = {1, 2, 3, 4, 5, 6, 7};
const std::string kUltralight(kUltralightSerial.begin(), kUltralightSerial.end());

struct ConnectedReader : ::testing::Test {
    SimulatedSl500 sim;
    // Declared after the simulator, so that even without TearDown the worker would be destroyed
    // first, while its port still exists.
    std::unique_ptr<RfidThread> rfid;

    void SetUp() override {
        rfid = std::make_unique<RfidThread>(sim.path());
        // The connection is made on the worker's own time. A failed assertion here keeps the test
        // body from running at all.
        ASSERT_TRUE(eventually([&] { return rfid->isConnected(); }));
    }
    void TearDown() override { rfid.reset(); }

    void cardOn(uint16_t type, const std::vector<uint8_t>& serial) {
        sim.putCard(type, serial);
        // Putting the card down does not make it known at once. Without this wait a following
        // query could reach the worker while it still sees no card, and would fail for that
        // reason.
        ASSERT_TRUE(eventually([&] { return rfid->getCardInfo().serial == std::string(serial.begin(), serial.end()); }));
    }
};

TEST_F(ConnectedReader, TheReaderIsDescribedAndItsLightStartsRed) {
    EXPECT_EQ(rfid->getModel(), "SL500 sim");
    EXPECT_EQ(rfid->getPortName(), sim.path());
    // The light is polled because the connection may be reported before the colour has reached the
    // simulator.
    EXPECT_TRUE(eventually([&] { return sim.light() == 1; }));
    EXPECT_TRUE(rfid->getCardInfo().serial.empty());
}

TEST_F(ConnectedReader, TheCardOnTheReaderIsFollowed) {
    cardOn(kCardMifare1k, kClassicSerial);
    EXPECT_EQ(rfid->getCardInfo().cardType, kCardMifare1k);
    EXPECT_TRUE(sim.waitFor(0x0204)) << "a selected card is halted";
    sim.removeCard();
    EXPECT_TRUE(eventually([&] { return rfid->getCardInfo().serial.empty(); }));
    EXPECT_EQ(rfid->getCardInfo().cardType, 0);
    cardOn(kCardUltralight, kUltralightSerial);
    EXPECT_EQ(rfid->getCardInfo().cardType, kCardUltralight);
}

// A 1K card has 64 blocks, so 4 exists and 300 does not. The number beyond the card keeps its
// place in the list with empty data, makes no error and causes no authentication, which is why
// just one is counted.
TEST_F(ConnectedReader, AClassicReadAuthenticatesEachBlockAndSkipsNumbersBeyondTheCard) {
    cardOn(kCardMifare1k, kClassicSerial);
    sim.setBlock(4, std::vector<uint8_t>(16, 0x44));
    auto result = rfid->read(kClassic, "\x01\x02", 'A', {4, 300});
    ASSERT_TRUE(done(*result));
    EXPECT_FALSE(result->isError());
    ASSERT_EQ(result->blocks.size(), 2u);
    EXPECT_EQ(result->blocks[0].number, 4);
    EXPECT_EQ(result->blocks[0].data, std::string(16, 0x44));
    EXPECT_EQ(result->blocks[1].number, 300);
    EXPECT_EQ(result->blocks[1].data, "");
    const auto auth = sim.requestsOf(0x0207);
    ASSERT_EQ(auth.size(), 1u);
    // The request holds 0x60 for key A, the block number 4 and six key bytes: the two given, then
    // four of 0xFF.
    EXPECT_EQ(auth[0].data, (std::vector<uint8_t>{0x60, 4, 0x01, 0x02, 0xFF, 0xFF, 0xFF, 0xFF}))
        << "a short key is completed with 0xFF";
}

// A failing block marks the whole result as an error but does not end the read: block 5 keeps an
// entry with empty data, and block 6 still delivers its 16 bytes. Key B shows as 0x61 in the
// authentications, where key A has 0x60.
TEST_F(ConnectedReader, KeyBAndFailingBlocksAreReportedPerBlock) {
    cardOn(kCardMifare4k, kClassicSerial);
    sim.failBlock(5);
    auto result = rfid->read(kClassic, std::string(6, '\x07'), 'B', {4, 5, 6});
    ASSERT_TRUE(done(*result));
    EXPECT_TRUE(result->isError());
    ASSERT_EQ(result->blocks.size(), 3u);
    EXPECT_EQ(result->blocks[1].data, "");
    EXPECT_EQ(result->blocks[2].data.size(), 16u);
    for (const auto& auth : sim.requestsOf(0x0207))
        EXPECT_EQ(auth.data[0], 0x61);
}

TEST_F(ConnectedReader, AQueryForAnotherCardOrNoCardFailsWithAnEmptyList) {
    auto none = rfid->read(kClassic, "", 'A', {4});
    ASSERT_TRUE(done(*none));
    EXPECT_TRUE(none->isError());
    EXPECT_TRUE(none->blocks.empty());
    cardOn(kCardMifare1k, kClassicSerial);
    // This serial differs from the card's in its last byte alone, 0x45 instead of 0x44, so a
    // comparison of just the first bytes would let the write through.
    auto other = rfid->write("\x11\x22\x33\x45", "", 'A', {{8, "x"}});
    ASSERT_TRUE(done(*other));
    EXPECT_TRUE(other->isError());
    EXPECT_TRUE(other->blocks.empty());
}

TEST_F(ConnectedReader, ClassicWritesCutTheDataIntoZeroPaddedBlocks) {
    cardOn(kCardMifare1k, kClassicSerial);
    // Twenty characters starting at block 8 fill it with the first 16 and leave "GHIJ" for block
    // 9, followed by twelve zeros. The empty data for block 12 writes nothing, so there are two
    // entries and two authentications.
    const std::string data = "0123456789abcdefGHIJ";
    auto result = rfid->write(kClassic, "", 'A', {{8, data}, {12, ""}});
    ASSERT_TRUE(done(*result));
    EXPECT_FALSE(result->isError());
    ASSERT_EQ(result->blocks.size(), 2u);
    EXPECT_EQ(result->blocks[1].number, 9);
    EXPECT_TRUE(result->blocks[1].ok);
    std::vector<uint8_t> second = {'G', 'H', 'I', 'J'};
    second.resize(16, 0);
    EXPECT_EQ(sim.block(9), second);
    EXPECT_EQ(sim.requestsOf(0x0207).size(), 2u);
}

TEST_F(ConnectedReader, UltralightWritesGoByFourBytePagesWithoutAuthentication) {
    cardOn(kCardUltralight, kUltralightSerial);
    // Five characters need two pages: "abcd" goes to page 4, and "e" with three zeros to page 5.
    auto result = rfid->write(kUltralight, "", 'A', {{4, "abcde"}});
    ASSERT_TRUE(done(*result));
    EXPECT_FALSE(result->isError());
    ASSERT_EQ(result->blocks.size(), 2u);
    EXPECT_EQ(sim.block(5), (std::vector<uint8_t>{'e', 0, 0, 0}));
    EXPECT_TRUE(sim.requestsOf(0x0207).empty());
    auto read = rfid->read(kUltralight, "", 'A', {4});
    ASSERT_TRUE(done(*read));
    // Only the first four bytes are compared, because that is the size of the page written; the
    // read may return more than that.
    EXPECT_EQ(read->blocks.at(0).data.substr(0, 4), "abcd");
}

TEST_F(ConnectedReader, AKeyLongerThanSixBytesIsRefused) {
    cardOn(kCardMifare1k, kClassicSerial);
    auto read = rfid->read(kClassic, std::string(7, 'k'), 'A', {4});
    auto write = rfid->write(kClassic, std::string(7, 'k'), 'A', {{4, "x"}});
    // Checked without waiting: the refusal is already in the result when the call returns, and no
    // authentication reaches the reader.
    EXPECT_FALSE(read->isBusy());
    EXPECT_TRUE(read->isError());
    EXPECT_TRUE(write->isError());
    EXPECT_TRUE(sim.requestsOf(0x0207).empty());
}

TEST_F(ConnectedReader, ATimedColourReturnsToTheSteadyOne) {
    ASSERT_TRUE(eventually([&] { return sim.light() == 1; }));
    auto steady = rfid->setLight(2, 0);
    ASSERT_TRUE(done(*steady));
    ASSERT_TRUE(eventually([&] { return sim.light() == 2; }));
    // The second argument is how long the colour lasts in milliseconds; the 0 used above makes a
    // colour the steady one, to which the light returns.
    auto flash = rfid->setLight(3, 60);
    ASSERT_TRUE(done(*flash));
    ASSERT_TRUE(eventually([&] { return sim.light() == 3; }));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(eventually([&] { return sim.light() == 2; }));
    // The clock starts only once the simulator has been seen showing colour 3, when part of the 60
    // ms may have passed, so the lower bound is 40.
    EXPECT_GE(msSince(start), 40);
    auto beep = rfid->beep(9);
    ASSERT_TRUE(done(*beep));
    EXPECT_FALSE(beep->isError());
    EXPECT_EQ(sim.requestsOf(0x0106).back().data, std::vector<uint8_t>{9});
}

TEST(RfidThread, WithoutAReaderLightsAreRecordedAndEverythingElseFails) {
    SimulatedSl500 sim;
    sim.setMode(SimulatedSl500::Mode::Silent);
    RfidThread rfid(sim.path());
    // Colour 1 is what the worker starts with, so this request has nothing to change.
    auto same = rfid.setLight(1, 0);
    EXPECT_FALSE(same->isBusy()) << "the colour shown already finishes at once";
    auto beep = rfid.beep(1);
    auto green = rfid.setLight(2, 0);
    ASSERT_TRUE(done(*beep) && done(*green));
    EXPECT_TRUE(beep->isError());
    EXPECT_FALSE(green->isError());
    EXPECT_FALSE(rfid.isConnected());
    // The green light succeeded although nothing was sent: the worker only recorded the colour.
    // Once the reader answers, that record is what it shows.
    EXPECT_TRUE(sim.requestsOf(0x0107).empty());
    sim.setMode(SimulatedSl500::Mode::Normal);
    ASSERT_TRUE(eventually([&] { return rfid.isConnected(); }, 5000));
    EXPECT_TRUE(eventually([&] { return sim.light() == 2; })) << "shown once a reader connects";
}

TEST(RfidThread, AReaderThatAnswersGarbageNeverConnects) {
    SimulatedSl500 sim;
    sim.setMode(SimulatedSl500::Mode::Garbage);
    RfidThread rfid(sim.path());
    // Waiting for the worker's requests proves that it did try this reader. Without the wait, the
    // checks below would pass merely because nothing had happened yet.
    ASSERT_TRUE(sim.waitFor(0x0104, 2));
    EXPECT_FALSE(rfid.isConnected());
    EXPECT_EQ(rfid.getModel(), "");
}

TEST(RfidThread, AnUnpluggedReaderIsReportedOnceAndLeavesNoConnection) {
    // Kept outside the inner block, so that it also collects what is logged while the worker and
    // the simulator are destroyed.
    testing::LogCollector log;
    {
        SimulatedSl500 sim;
        RfidThread rfid(sim.path());
        ASSERT_TRUE(eventually([&] { return rfid.isConnected(); }));
        sim.unplug();
        ASSERT_TRUE(eventually([&] { return !rfid.isConnected(); }));
        // Gives the worker time to try the missing port again; the count below shows that such
        // tries do not repeat the message.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(rfid.getPortName(), "");
    }
    EXPECT_EQ(log.count("lost"), 1);
}

TEST(RfidThread, TheSearchFindsTheReaderAndLeavesScriptPortsAlone) {
    SimulatedSl500 sim, busy;
    // The process number keeps test runs at the same time from sharing a directory.
    const auto dir = std::filesystem::temp_directory_path() / ("vek-rfid-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::create_symlink(busy.path(), dir / "ttyACM0");
    std::filesystem::create_symlink(sim.path(), dir / "ttyUSB0");
    // Leads to the same working reader, but under a name that is no serial port's. The port name
    // checked below must therefore be the ttyUSB0 link.
    std::filesystem::create_symlink(sim.path(), dir / "console");
    // The claim is made on the link's path, because that is the name under which the search meets
    // the port.
    SerialPortLock scriptPort((dir / "ttyACM0").string());
    scriptPort.share();
    RfidSettings settings;
    settings.deviceDirectory = dir.string();
    {
        RfidThread rfid("", settings);
        EXPECT_TRUE(eventually([&] { return rfid.isConnected(); }));
        EXPECT_EQ(rfid.getPortName(), (dir / "ttyUSB0").string());
    }
    EXPECT_TRUE(busy.requests().empty());
    std::filesystem::remove_all(dir);
}

TEST(RfidThread, TheSearchCanBeLimitedToListedPorts) {
    SimulatedSl500 sim;
    RfidSettings settings;
    settings.scanPorts = {"/dev/no-such-reader"};
    RfidThread rfid("", settings);
    // Time for a search to run. The simulator would answer, but its path is not in the list, so it
    // must see no request.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(rfid.isConnected());
    EXPECT_TRUE(sim.requests().empty());
}

// Between two searches the worker sleeps through its pause, which only the
// next search's time or a stop ends.
TEST(RfidThread, BetweenSearchesTheWorkerSleepsThroughItsPause) {
    RfidSettings settings;
    settings.scanPorts = {"/dev/no-such-reader"};
    RfidThread rfid("", settings);
    std::optional<pid_t> thread;
    // The thread may not be found right after the constructor returns, so the lookup is repeated;
    // the assignment keeps the number for the check below.
    ASSERT_TRUE(eventually([&] { return (thread = thread_wakeups::findThread("rfid reader")).has_value(); }));
    EXPECT_TRUE(thread_wakeups::sleepsThrough(*thread, std::chrono::milliseconds(40)));
}

TEST(RfidThread, StoppingEndsTheWorkerAtOnceAndFailsWhatIsQueued) {
    SimulatedSl500 sim;
    auto rfid = std::make_unique<RfidThread>(sim.path());
    ASSERT_TRUE(eventually([&] { return rfid->isConnected(); }));
    std::vector<std::shared_ptr<RfidThreadResult>> queued;
    for (int i = 0; i < 5; ++i)
        queued.push_back(rfid->beep(1));
    sim.setMode(SimulatedSl500::Mode::Silent);
    const auto start = std::chrono::steady_clock::now();
    rfid.reset();
    EXPECT_LT(msSince(start), 150);
    // Only the end of each request is checked, not its error: some beeps may have been served
    // before the reader fell silent.
    for (const auto& result : queued)
        EXPECT_FALSE(result->isBusy());
}

}  // namespace
}  // namespace devices
