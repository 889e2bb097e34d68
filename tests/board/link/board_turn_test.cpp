// The turns of a connection: what a packet carries, answers in order, the
// error codes, passwords, inputs, outputs and the tick.
#include <gtest/gtest.h>

#include <thread>

#include "board/link/board_packet.h"
#include "tests/board/link/board_test_kit.h"

namespace board::testing {
namespace {

using BoardTurns = BoardTest;

std::vector<uint8_t> record(const spTX_BoardQuery& q) { return q->request(); }

// Queries left from before go out first, as many as fit the 56 bytes beside
// the heartbeat and the outputs (15): a 21-byte image write and a 12-byte
// password change make 48; the next image write would make 69 and waits.
TEST_F(BoardTurns, RequestsGoOutWhileTheyFit) {
    board = makeBoard();
    const std::vector<uint8_t> bytes(16, 0);
    auto first = board->addImageWrite(0xFFE0, bytes);
    auto change = board->changePassword(0, 1, 2);
    auto second = board->addImageWrite(0xFFF0, bytes);
    EXPECT_EQ(first->request().size(), 21u);
    EXPECT_EQ(change->request().size(), 12u);
    board->start();
    ASSERT_TRUE(waitFor([&] { return sim->packets() >= 2; }));
    const auto packets = sim->packetRequests();
    EXPECT_EQ(packets[0], (std::vector<std::vector<uint8_t>>{record(first), record(change)}));
    ASSERT_FALSE(packets[1].empty());
    EXPECT_EQ(packets[1][0], record(second));
    EXPECT_EQ(packets[1].size(), 4u);  // then the connection's reads of registers 2 and 1 and the load
    EXPECT_TRUE(waitFor([&] { return !first->isBusy() && !second->isBusy() && !change->isBusy(); }));
}

TEST_F(BoardTurns, ARequestThatCouldNeverBeSentIsRefused) {
    board = makeBoard();
    // Beside the heartbeat and the outputs, 39 payload bytes fit in a packet.
    EXPECT_THROW(board->addQuery(3, std::vector<uint8_t>(40, 0)), std::invalid_argument);
    EXPECT_NO_THROW(board->addQuery(3, std::vector<uint8_t>(39, 0)));
}

// After the load an error is final for the board object: the code stays, the
// memory reports error 6 with it, and the board is no longer ready.
struct FaultCase {
    const char* label;
    std::function<void(SimulatedBoard&)> fault;
    int32_t code;
    const char* message;
};

class BoardFault : public BoardTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(BoardFault, StopsTheBoardWithItsCode) {
    startReady();
    const size_t opens = sim->opens();
    GetParam().fault(*sim);
    ASSERT_TRUE(waitFor([&] { return board->errorCode() != 0; }));
    EXPECT_EQ(board->errorCode(), GetParam().code);
    EXPECT_EQ(board->errorMessage(), GetParam().message);
    EXPECT_FALSE(board->isReady());
    const MemoryError error = memory->memoryError();
    EXPECT_EQ(error.code, 6);
    EXPECT_EQ(error.value, GetParam().code);
    EXPECT_EQ(sim->opens(), opens);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, BoardFault,
    ::testing::Values(FaultCase{"EchoWithoutIncrement", [](SimulatedBoard& s) { s.setEchoSameSequence(true); }, 3, ""},
                      FaultCase{"BadCrc", [](SimulatedBoard& s) { s.setCorruptCrc(true); }, 2, ""},
                      FaultCase{"Silent", [](SimulatedBoard& s) { s.setSilent(true); }, 2, ""},
                      FaultCase{"ShortWrite", [](SimulatedBoard& s) { s.setShortWrite(true); }, 16, ""},
                      FaultCase{"AnswerWithoutQuery", [](SimulatedBoard& s) { s.setExtraAnswer(true); }, 17,
                                "board answer without a query"},
                      FaultCase{"Unplugged", [](SimulatedBoard& s) { s.setAttached(false); }, 17,
                                "libusb_bulk_transfer write failed: LIBUSB_ERROR_NO_DEVICE"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(BoardTurns, PasswordAnswersLogTheirEvents) {
    sim->setPassword(1, 4321);
    startReady();
    const auto events = [&] { return memory->eventLog(); };
    const size_t before = events().size();
    auto wrong = board->checkPassword(1, 1);
    auto right = board->checkPassword(1, 4321);
    auto change = board->changePassword(2, 0, 99);
    ASSERT_TRUE(waitFor([&] { return !wrong->isBusy() && !right->isBusy() && !change->isBusy(); }));
    EXPECT_EQ(wrong->reply(), std::vector<uint8_t>{0});
    EXPECT_EQ(right->reply(), std::vector<uint8_t>{1});
    EXPECT_EQ(change->reply(), std::vector<uint8_t>{1});
    EXPECT_EQ(sim->password(2), 99u);
    const auto log = events();
    ASSERT_EQ(log.size(), before + 2);
    EXPECT_EQ(log[before].kind, 21);
    EXPECT_EQ(log[before + 1].kind, 19);
    EXPECT_EQ(log[before + 1].value, 1);
}

TEST_F(BoardTurns, InputChangesAreReportedOnlyOnceReady) {
    std::mutex seenMutex;
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    sim->setInputWord(1u << 14);  // the door, open before the load
    board = makeBoard();
    board->setInputChange([&](uint32_t before, uint32_t after) {
        std::lock_guard hold(seenMutex);
        seen.emplace_back(before, after);
    });
    board->start();
    ASSERT_TRUE(waitFor([&] { return board->isReady(); }));
    settle();
    EXPECT_EQ(board->inputWord(), 1u << 14);
    sim->setInputWord(1u << 14 | 1u << 21);
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard hold(seenMutex);
        return !seen.empty();
    }));
    std::lock_guard hold(seenMutex);
    EXPECT_EQ(seen, (std::vector<std::pair<uint32_t, uint32_t>>{{1u << 14, 1u << 14 | 1u << 21}}));
}

TEST_F(BoardTurns, OutputsCarryTheLampsAndTheMeterBits) {
    board = makeBoard();
    std::atomic<uint32_t> lampTicks{0};
    board->setLampBits([&](uint32_t sdlTicks) {
        lampTicks = sdlTicks;
        return 1u << 4;
    });
    board->start();
    board->setOutputBits(1u << 12, true);
    ASSERT_TRUE(waitFor([&] { return sim->outputWord() == (1u << 4 | 1u << 12); }));
    board->setOutputBits(1u << 12, false);
    ASSERT_TRUE(waitFor([&] { return sim->outputWord() == 1u << 4; }));
    EXPECT_GT(lampTicks.load(), 0u);
}

// The tick runs on the board thread with the memory lock held, and is
// skipped while another thread holds that lock.
TEST_F(BoardTurns, TheTickRunsOnlyWhenTheMemoryLockIsFree) {
    startReady();
    std::atomic<int> ticks{0};
    std::atomic<bool> lockHeld{true};
    engine::Connection slot = board->tickSignal().connect([&] {
        lockHeld = lockHeld && memory->lockDepth() > 0;
        ++ticks;
    });
    ASSERT_TRUE(waitFor([&] { return ticks > 3; }));
    {
        XMemoryLock hold(*memory, false);
        const int frozen = ticks;
        const uint64_t turns = board->turns();
        ASSERT_TRUE(waitFor([&] { return board->turns() > turns + 5; }));
        EXPECT_EQ(ticks.load(), frozen);
    }
    const int released = ticks;
    ASSERT_TRUE(waitFor([&] { return ticks > released; }));
    EXPECT_TRUE(lockHeld.load());
}

TEST_F(BoardTurns, TheReadySignalComesOnceTheImageIsIn) {
    board = makeBoard();
    std::atomic<bool> initialisedThen{false};
    engine::Connection slot = board->readySignal().connect([&] { initialisedThen = memory->isInitialised(); });
    board->start();
    ASSERT_TRUE(waitFor([&] { return initialisedThen.load(); }));
}

}  // namespace
}  // namespace board::testing
