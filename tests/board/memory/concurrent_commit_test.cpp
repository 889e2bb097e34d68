// Commits from the main thread and a second thread at once: every booking
// counted once, every hand-over of a whole image. Run under ThreadSanitizer
// by scripts/test-tsan.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "board/memory/adler32_from_zero.h"
#include "board/memory/x_memory_lock.h"
#include "memory_test_kit.h"

namespace {

using namespace board;
using namespace board::layout;

// Checks, while it still holds the lock, that every image handed over is
// consistent: its checksums match and its meters agree with its credit.
class CheckingBoard : public XMemoryBoard {
public:
    void memEncrypt(XMemory& memory) override {
        const uint8_t* image = memory.image();
        bool whole = true;
        for (const Region& r : kRegions)
            whole = whole && get<uint32_t>(image, r.sum()) == adler32FromZero({image + r.offset, r.size});
        const uint32_t credit = get<uint32_t>(image, kCredit.at(credit::kCredit));
        const uint32_t in = get<uint32_t>(image, kCredit.at(credit::kEepromIn));
        const uint32_t out = get<uint32_t>(image, kCredit.at(credit::kEepromOut));
        memory.releaseHandOver();
        if (!whole || in - out != credit)
            ++torn;
        ++handOvers;
    }
    std::atomic<int> handOvers{0};
    std::atomic<int> torn{0};
};

TEST(MemoryThreads, CommitsFromTwoThreadsAreEachBookedOnce) {
    constexpr int kRounds = 400;
    XMemory memory;
    memory.checkImage();
    auto board = std::make_shared<CheckingBoard>();
    memory.setBoard(board);
    auto book = [&memory] {
        for (int i = 0; i < kRounds; ++i) {
            ASSERT_TRUE(memory.incCredit(3, TCreditFrom::Key));
            ASSERT_TRUE(memory.decCredit(1, TCreditFrom::Key));
            XMemoryLock hold(memory, false, true);
            if (hold.try_lock())
                (void)memory.image()[0];
        }
    };
    std::thread second(book);
    book();
    second.join();
    EXPECT_EQ(memory.getCredit(), 2u * 2 * kRounds);
    EXPECT_EQ(memory.lifetimeMeters().eepromIn, 3u * 2 * kRounds);
    EXPECT_EQ(board->torn.load(), 0);
    EXPECT_EQ(board->handOvers.load(), 4 * kRounds);
    EXPECT_EQ(memory.lockDepth(), 0);
}

TEST(MemoryThreads, FileModeCommitsFromTwoThreads) {
    constexpr int kRounds = 100;
    memory_test::TempFolder folder;
    {
        XMemory memory;
        memory.openStorage(folder.path(), memory_test::slotParams());
        auto book = [&memory] {
            for (int i = 0; i < kRounds; ++i)
                ASSERT_TRUE(memory.incCredit(1, TCreditFrom::CoinA));
        };
        std::thread second(book);
        book();
        second.join();
    }
    XMemory reread;
    reread.openStorage(folder.path(), memory_test::slotParams());
    EXPECT_EQ(reread.getCredit(), 2u * kRounds);
    EXPECT_EQ(memory_test::admin(reread, block::kCoinA + 4), 2u * kRounds);
}

}  // namespace
