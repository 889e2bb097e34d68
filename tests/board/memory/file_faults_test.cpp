// The accounting image's file under a failing system call, through the real
// save and load: what a booking is told is what the next start finds, a
// save not known to be durable stops the money, and an image that could not
// be read is told apart from a damaged one and never written over.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/logging.h"
#include "board/memory/error_states.h"
#include "board/memory/x_memory_lock.h"
#include "memory_test_kit.h"
#include "tests/engine/fs/failing_calls.h"

namespace {

using namespace board;
using failing_calls::Call;
using memory_test::readFile;
using Cabinet = memory_test::FileMemory;

std::string folderOf(const Cabinet& c) { return c.folder.path().substr(0, c.folder.path().size() - 1); }

bool anyDamagedCopy(const Cabinet& c) {
    for (const auto& entry : std::filesystem::directory_iterator(c.folder.path()))
        if (entry.path().filename().string().find(".damaged-") != std::string::npos)
            return true;
    return false;
}

// Each row: a booking of 50 on a credit of 100 whose save meets the fault,
// then one of 7, and the next start (the memory writes nothing at a stop,
// so an orderly stop, a kill and a crash leave the same file).
TEST(MemoryFileFaults, ABookingIsToldWhatTheNextStartFinds) {
    struct Row {
        const char* fault;
        Call call;
        int errorNumber;
        bool told;
        uint32_t creditNow;
        uint8_t errorNow;          // the memory error the scripts are told
        bool nextBookingTaken;     // whether the memory still takes money
        uint32_t nextStartCredit;  // the fault gone
        const char* logged;
    };
    const Row rows[] = {
        {"folder flush EIO", Call::FlushFolder, EIO, true, 150, kErrorInternal, false, 150,
         "save not flushed replaced"},
        {"folder open EMFILE", Call::OpenFolder, EMFILE, true, 150, kErrorInternal, false, 150,
         "save not flushed replaced"},
        {"temporary file write ENOSPC", Call::Write, ENOSPC, false, 100, kErrorInternal, true, 100,
         "save error can't write"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fault);
        Cabinet c;
        ASSERT_TRUE(c->incCredit(100, TCreditFrom::Key));
        failing_calls::arm(row.call, row.errorNumber, folderOf(c));
        testing::internal::CaptureStdout();
        EXPECT_EQ(c->incCredit(50, TCreditFrom::Key), row.told);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(failing_calls::spent());
        failing_calls::disarm();
        EXPECT_NE(log.find(row.logged), std::string::npos) << log;
        EXPECT_NE(log.find(std::strerror(row.errorNumber)), std::string::npos) << log;
        EXPECT_EQ(c->getCredit(), row.creditNow);
        EXPECT_EQ(c->memoryError().code, row.errorNow);
        EXPECT_EQ(c->reportedError().value_or(0), row.errorNow);
        const std::string file = readFile(c.imagePath());
        EXPECT_EQ(c->incCredit(7, TCreditFrom::Key), row.nextBookingTaken);
        if (!row.nextBookingTaken)
            EXPECT_EQ(readFile(c.imagePath()), file);  // nothing more is written
        else
            EXPECT_FALSE(c->hasMemoryError()) << "a refusal's error outlived the save that worked";
        c.restart();
        EXPECT_EQ(c->getCredit(), row.nextStartCredit + (row.nextBookingTaken ? 7 : 0));
        EXPECT_FALSE(c->hasMemoryError());
        EXPECT_TRUE(c->incCredit(1, TCreditFrom::Key));
    }
}

// The start's own save refused once (the disk well again a moment later):
// a refusal like a booking's, not the end of the run. The memory is taken,
// says error 1 with the system's reason until a save works, and the first
// booking's save stores the start's image with it; a first start the same.
TEST(MemoryFileFaults, AStartWhoseSaveWasRefusedBooksOnceTheDiskTakesTheImage) {
    struct Row {
        const char* fault;
        Call call;
        int errorNumber;
        bool firstStart;
    };
    const Row rows[] = {
        {"temporary file write EIO", Call::Write, EIO, false},
        {"temporary file write ENOSPC", Call::Write, ENOSPC, false},
        {"temporary file write EIO at a first start", Call::Write, EIO, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fault);
        Cabinet c;
        uint32_t credit = 0;
        if (!row.firstStart) {
            ASSERT_TRUE(c->incCredit(100, TCreditFrom::Key));
            credit = 100;
        } else {
            std::filesystem::remove(c.imagePath());
        }
        const std::string file = readFile(c.imagePath());
        failing_calls::arm(row.call, row.errorNumber, folderOf(c) + "/.accounting.img.");
        testing::internal::CaptureStdout();
        c.restart();
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(failing_calls::spent());
        failing_calls::disarm();
        EXPECT_NE(log.find("save error"), std::string::npos) << log;
        EXPECT_TRUE(readFile(c.imagePath()) == file) << "the refused save changed the file";
        EXPECT_TRUE(c->isInitialised());
        EXPECT_EQ(c->memoryError().code, kErrorInternal);
        EXPECT_NE(c->memoryError().text.find(std::strerror(row.errorNumber)), std::string::npos)
            << c->memoryError().text;
        EXPECT_EQ(c->getCredit(), credit);
        // A query's committing hold tries the disk again only at hand-over
        // time, not at every call.
        failing_calls::arm(row.call, row.errorNumber, folderOf(c) + "/.accounting.img.");
        testing::internal::CaptureStdout();
        XMemoryLock(*c, true).unlock();
        EXPECT_FALSE(failing_calls::spent()) << "a query's hold saved an unchanged image at once";
        c.clocks.advance(XMemory::kHandOverMs / 1000);
        XMemoryLock(*c, true).unlock();
        EXPECT_TRUE(failing_calls::spent());
        testing::internal::GetCapturedStdout();
        failing_calls::disarm();
        EXPECT_EQ(c->memoryError().code, kErrorInternal);
        EXPECT_TRUE(c->incCredit(5, TCreditFrom::Key));
        EXPECT_FALSE(c->hasMemoryError());
        c.restart();
        EXPECT_EQ(c->getCredit(), credit + 5);
        EXPECT_FALSE(c->hasMemoryError());
        EXPECT_GE(c->eventLog().size(), row.firstStart ? 2u : 3u) << "a power-up went missing";
    }
}

// The image cannot be read at a start: an I/O error or no descriptor is not
// damage (the file may be good), so the state and the log name the system's
// reason, no copy is kept aside, and the file is never written over; a start
// that can read it takes it as it is. Damage, for comparison, is 33.
TEST(MemoryFileFaults, AnImageThatCouldNotBeReadIsNotCalledDamage) {
    struct Row {
        const char* fault;
        Call call;
        int errorNumber;
        bool damage;
        uint8_t state;
        const char* stateText;
        const char* logged;
        bool copyAside;
    };
    const Row rows[] = {
        {"open EMFILE", Call::OpenFile, EMFILE, false, kErrorInternal, "Too many open files",
         "accounting image unreadable (can't read", false},
        {"read EIO", Call::Read, EIO, false, kErrorInternal, "Input/output error",
         "accounting image unreadable (can't read", false},
        {"one byte too long", Call::Read, 0, true, kErrorImageChecksum, "longer than", "accounting image damaged",
         true},
    };
    // The start's lines go through the program's logger.
    base::logging::Logger logger(base::logging::kDebug);
    base::logging::LineAppender lines;
    logger.addAppender(&lines);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fault);
        Cabinet c;
        ASSERT_TRUE(c->incCredit(100, TCreditFrom::Key));
        if (row.damage)
            std::ofstream(c.imagePath(), std::ios::app) << 'x';
        const std::string file = readFile(c.imagePath());
        if (row.errorNumber != 0)
            failing_calls::arm(row.call, row.errorNumber, c.imagePath());
        testing::internal::CaptureStdout();
        c.restart();
        const std::string log = testing::internal::GetCapturedStdout();
        failing_calls::disarm();
        EXPECT_NE(log.find(row.logged), std::string::npos) << log;
        EXPECT_FALSE(c->isInitialised());
        EXPECT_EQ(c->memoryError().code, row.state);
        EXPECT_NE(c->memoryError().text.find(row.stateText), std::string::npos) << c->memoryError().text;
        EXPECT_NE(c->memoryError().text.find("accounting.img"), std::string::npos) << c->memoryError().text;
        EXPECT_FALSE(c->incCredit(5, TCreditFrom::Key));
        EXPECT_EQ(readFile(c.imagePath()), file);
        EXPECT_EQ(anyDamagedCopy(c), row.copyAside);
        if (!row.damage) {
            c.restart();
            EXPECT_TRUE(c->isInitialised());
            EXPECT_FALSE(c->hasMemoryError());
            EXPECT_EQ(c->getCredit(), 100u);
        }
    }
}

// A game-data slot file goes out before the image names it; its folder is
// the image's, whose own save flushes it: a slot whose flush failed is
// saved, and the next start finds it.
TEST(MemoryFileFaults, ASlotFileNotFlushedIsFlushedWithTheImage) {
    Cabinet c;
    c->setGameData(7, "seven");
    failing_calls::arm(Call::FlushFolder, EIO, folderOf(c));
    testing::internal::CaptureStdout();
    c->setGameData(5, "five");  // 7 goes to its file
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(failing_calls::spent());
    failing_calls::disarm();
    EXPECT_FALSE(c->hasMemoryError());
    c.restart();
    EXPECT_EQ(c->getGameData(7), "seven");
    EXPECT_EQ(c->getGameData(5), "five");
}

}  // namespace
