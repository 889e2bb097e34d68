// The memory lock: counted nested holds, the outermost committing release
// that checksums and hands over, the 10 s rule, and releases that fail
// without ending the process.
#include <gtest/gtest.h>

#include <thread>

#include "board/memory/adler32_from_zero.h"
#include "board/memory/x_memory_lock.h"
#include "memory_test_kit.h"

namespace {

using namespace board;
using namespace board::layout;
using memory_test::CountingBoard;
using memory_test::FreshMemory;

// Recomputes the sum over the live credit bytes and compares it with the stored one, so it is
// false between a direct write and the release that commits it.
bool creditSumCurrent(XMemory& m) {
    return get<uint32_t>(m.image(), kCredit.sum()) == adler32FromZero({m.image() + kCredit.offset, kCredit.size});
}

// Asks from a second thread, since the holding thread would simply gain a nested hold. A hold won
// here is given back on that same thread without a commit, so the probe itself causes no
// hand-over.
bool lockedElsewhere(XMemory& m) {
    bool got = false;
    std::thread([&] {
        got = m.tryLockMutex();
        if (got)
            m.unlock(false);
    }).join();
    return !got;
}

// The board is attached only after the base has built the memory, so the hand-over of the load
// check is not counted and handOvers starts at 0.
struct BoardMemory : FreshMemory {
    std::shared_ptr<CountingBoard> board = std::make_shared<CountingBoard>();
    BoardMemory() { memory->setBoard(board); }
};

TEST(MemoryLock, ReleaseWithoutAHoldIsAnError) {
    FreshMemory m;
    try {
        m->unlock(true);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "mem unlock");
    }
    EXPECT_EQ(m->lockDepth(), 0);
}

// The outer guard's flag alone decides: an inner commit under a non-committing outer hold hands
// nothing over, and an inner hold without commit does not stop the outer one.
TEST(MemoryLock, OnlyTheOutermostCommittingReleaseChecksumsAndHandsOver) {
    struct Row {
        bool outerCommit, innerCommit;
        bool handedOver;
    };
    const Row rows[] = {{true, true, true}, {true, false, true}, {false, true, false}, {false, false, false}};
    for (const Row& row : rows) {
        BoardMemory m;
        {
            XMemoryLock outer(*m, row.outerCommit);
            {
                XMemoryLock inner(*m, row.innerCommit);
                EXPECT_EQ(m->lockDepth(), 2);
                // Writes the field directly, past incCredit, so only the release can bring the
                // checksum up to date.
                memory_test::setU32(*m, kCredit, credit::kCredit, 42);
            }
            EXPECT_EQ(m->lockDepth(), 1);
            EXPECT_EQ(m.board->handOvers, 0);
            EXPECT_FALSE(creditSumCurrent(*m));
        }
        EXPECT_EQ(m->lockDepth(), 0);
        EXPECT_EQ(m.board->handOvers, row.handedOver ? 1 : 0);
        EXPECT_EQ(creditSumCurrent(*m), row.handedOver);
        EXPECT_FALSE(lockedElsewhere(*m));
    }
}

TEST(MemoryLock, UnchangedImageIsHandedOverOnlyEveryTenSeconds) {
    BoardMemory m;
    const size_t onTime = kLog.at(log::kOnTime);
    const uint32_t onTimeBefore = get<uint32_t>(m->image(), onTime);
    struct Step {
        uint32_t afterMs;
        int handOvers;
    };
    // From the hand-over of the load check: 5 s, 9.999 s, 10 s, then 10 s from that one.
    const Step steps[] = {{5000, 0}, {4999, 0}, {1, 1}, {9999, 1}, {1, 2}};
    for (const Step& step : steps) {
        m.clocks.tick += step.afterMs;
        // The unnamed guard dies at the semicolon, so this one statement takes the lock and makes
        // a committing release.
        XMemoryLock(*m, true);
        EXPECT_EQ(m.board->handOvers, step.handOvers) << "at " << m.clocks.tick;
    }
    // The wall clock did not move, so the on-time gained nothing; a change hands over at once.
    EXPECT_EQ(get<uint32_t>(m->image(), onTime), onTimeBefore);
    // No time has passed since the last hand-over; the changed image alone triggers the third.
    ASSERT_TRUE(m->incCredit(1, TCreditFrom::Key));
    EXPECT_EQ(m.board->handOvers, 3);
}

TEST(MemoryLock, HandOverRefreshesTheOnTime) {
    BoardMemory m;
    const size_t onTime = kLog.at(log::kOnTime);
    const size_t lastAlive = kLog.at(log::kPowerUps + 4);
    struct Step {
        uint32_t seconds;
        uint32_t gained;
    };
    // Gaps of 1 to 99 s count; a gap of 100 s or more only moves the last-alive time.
    const Step steps[] = {{10, 10}, {99, 99}, {150, 0}, {100, 0}, {12, 12}};
    for (const Step& step : steps) {
        // Read again at each step, because the on-time keeps growing and only this step's gain is
        // compared.
        const uint32_t before = get<uint32_t>(m->image(), onTime);
        m.clocks.advance(step.seconds);
        XMemoryLock(*m, true);
        EXPECT_EQ(get<uint32_t>(m->image(), onTime) - before, step.gained) << step.seconds << " s";
        // The last-alive time moves even when a gap does not count, so the next gap is measured
        // from here: the final 12 s gain 12, not 112.
        EXPECT_EQ(get<uint32_t>(m->image(), lastAlive), m->timeNow());
    }
}

TEST(MemoryLock, EpochSecondsGrowFromTheSecondHandOverOfARun) {
    BoardMemory m;
    const size_t seconds = kLog.at(log::kEpochs + 4);
    // The load check's hand-over took the reference; each later one adds its gap.
    m.clocks.advance(30);
    XMemoryLock(*m, true);
    EXPECT_EQ(get<uint32_t>(m->image(), seconds), 30u);
    // 120 s is too long a gap to count, so the total stays at 30 instead of reaching 150.
    m.clocks.advance(120);
    XMemoryLock(*m, true);
    EXPECT_EQ(get<uint32_t>(m->image(), seconds), 30u);
}

TEST(MemoryLock, FailedReleaseUnderAGuardIsLoggedNotThrown) {
    memory_test::ManualClock clocks;
    XMemory m(clocks.clock());  // never checked: not accepted
    auto board = std::make_shared<CountingBoard>();
    m.setBoard(board);
    {
        XMemoryLock hold(m, true);
        m.image()[100] = 1;
    }  // "mem !init" under the destructor must not end the process
    EXPECT_EQ(m.lockDepth(), 0);
    EXPECT_FALSE(lockedElsewhere(m));
    // The failed release gave the lock back but passed no image to the board.
    EXPECT_EQ(board->handOvers, 0);

    XMemoryLock explicitHold(m, true);
    m.image()[101] = 1;
    try {
        // Called directly, unlock() lets the error through; only the destructor holds it back.
        explicitHold.unlock();
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "mem !init");
    }
    // The guard must drop its claim even though unlock() threw, or its destructor would release a
    // hold that no longer exists.
    EXPECT_FALSE(explicitHold.owns());
    EXPECT_EQ(m.lockDepth(), 0);
    EXPECT_FALSE(lockedElsewhere(m));
}

TEST(MemoryLock, BoardThatForgetsToReleaseIsReleasedForIt) {
    struct ForgetfulBoard : XMemoryBoard {
        // Returns without calling releaseHandOver(), so the memory has to end the hand-over itself
        // or other threads would stay locked out.
        void memEncrypt(XMemory&) override { ++calls; }
        int calls = 0;
    };
    FreshMemory m;
    auto board = std::make_shared<ForgetfulBoard>();
    m->setBoard(board);
    ASSERT_TRUE(m->incCredit(5, TCreditFrom::Key));
    EXPECT_EQ(board->calls, 1);
    EXPECT_FALSE(lockedElsewhere(*m));
}

TEST(MemoryLock, TryLockNeverBlocksAndCountsItsHold) {
    FreshMemory m;
    XMemoryLock hold(*m, false);
    EXPECT_TRUE(lockedElsewhere(*m));
    // The third argument leaves the guard without a hold until try_lock() is called.
    XMemoryLock deferred(*m, false, true);
    EXPECT_FALSE(deferred.owns());
    EXPECT_TRUE(deferred.try_lock());  // the same thread: a counted nested hold
    // A guard that already owns its hold answers true without taking another: the depth stays at
    // 2, one for each guard, and a single unlock() is enough.
    EXPECT_TRUE(deferred.try_lock());
    EXPECT_EQ(m->lockDepth(), 2);
    deferred.unlock();
    hold.unlock();
    EXPECT_EQ(m->lockDepth(), 0);
    EXPECT_FALSE(lockedElsewhere(*m));
}

// Without a board the local server raises the mode from 0 to 1; with a board it lowers it from 3
// to 2, so the two settings are not independent bits.
TEST(MemoryLock, ModeFollowsTheBoardAndLocalServer) {
    struct Row {
        bool board, localServer;
        uint8_t mode;
    };
    const Row rows[] = {{false, false, 0}, {false, true, 1}, {true, true, 2}, {true, false, 3}};
    for (const Row& row : rows) {
        FreshMemory m;
        m->setLocalServer(row.localServer);
        if (row.board)
            m->setBoard(std::make_shared<CountingBoard>());
        EXPECT_EQ(m->getMode(), row.mode);
    }
}

}  // namespace
