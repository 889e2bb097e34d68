// File mode: the image survives a restart in its file, a failed write keeps
// the stored state, and a damaged file is never overwritten.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "board/memory/error_states.h"
#include "memory_test_kit.h"

namespace {

using namespace board;
using namespace board::layout;
using memory_test::readFile;
using memory_test::TempFolder;
using Cabinet = memory_test::FileMemory;

TEST(MemoryFileMode, FiguresComeBackAfterARestart) {
    Cabinet c;
    EXPECT_EQ(readFile(c.imagePath()).size(), kImageSize);  // the first start is stored at once
    ASSERT_TRUE(c->incCredit(300, TCreditFrom::CoinA));
    ASSERT_TRUE(c->decCredit(20, TCreditFrom::Bet));
    ASSERT_TRUE(c->setIdentityText("lane 4"));
    c.clocks.advance(60);
    c.restart();
    EXPECT_TRUE(c->isInitialised());
    EXPECT_EQ(c->getCredit(), 280u);
    EXPECT_EQ(c->lifetimeMeters().eepromIn, 300u);
    EXPECT_EQ(c->getIdentityText(), "lane 4");
    EXPECT_EQ(memory_test::u16(*c.memory, kLog, log::kPowerUpCount), 2);
    EXPECT_EQ(memory_test::u16(*c.memory, kLog, log::kClearCount), 1);
}

TEST(MemoryFileMode, EveryCommittedChangeIsInTheFile) {
    Cabinet c;
    for (int i = 1; i <= 5; ++i) {
        ASSERT_TRUE(c->incCredit(10, TCreditFrom::Key));
        const std::string file = readFile(c.imagePath());
        ASSERT_EQ(file.size(), kImageSize);
        EXPECT_EQ(get<uint32_t>(reinterpret_cast<const uint8_t*>(file.data()), kCredit.at(credit::kCredit)),
                  10u * i);
    }
}

TEST(MemoryFileMode, FailedWriteKeepsTheStoredStateAndSaysSo) {
    Cabinet c;
    ASSERT_TRUE(c->incCredit(100, TCreditFrom::Key));
    const std::string stored = readFile(c.imagePath());
    // The folder gives way to a file: no temporary file can be made there.
    const std::string folder = c.folder.path().substr(0, c.folder.path().size() - 1);
    std::filesystem::rename(folder, folder + ".moved");
    std::ofstream(folder) << "x";
    EXPECT_FALSE(c->incCredit(50, TCreditFrom::Key));
    EXPECT_FALSE(c->lastSaveError().empty());
    EXPECT_EQ(c->getCredit(), 100u);  // back to what the file holds
    EXPECT_EQ(c->lifetimeMeters().eepromIn, 100u);
    std::filesystem::remove(folder);
    std::filesystem::rename(folder + ".moved", folder);
    EXPECT_EQ(readFile(c.imagePath()), stored);
    ASSERT_TRUE(c->incCredit(50, TCreditFrom::Key));
    EXPECT_TRUE(c->lastSaveError().empty());
    c.restart();
    EXPECT_EQ(c->getCredit(), 150u);
}

TEST(MemoryFileMode, DamagedFileIsReportedAndNeverOverwritten) {
    Cabinet c;
    ASSERT_TRUE(c->incCredit(100, TCreditFrom::Key));
    std::string file = readFile(c.imagePath());
    file[kCredit.at(credit::kCredit)] ^= 0x40;
    std::ofstream(c.imagePath(), std::ios::binary | std::ios::trunc) << file;
    c.restart();
    EXPECT_FALSE(c->isInitialised());
    EXPECT_EQ(c->memoryError().code, kErrorImageChecksum);
    c->incCredit(5, TCreditFrom::Key);
    c->logEvent(2, 1);
    EXPECT_EQ(readFile(c.imagePath()), file);
}

TEST(MemoryFileMode, ShortFileStartsAfresh) {
    Cabinet c;
    ASSERT_TRUE(c->incCredit(100, TCreditFrom::Key));
    std::ofstream(c.imagePath(), std::ios::binary | std::ios::trunc) << "short";
    c.restart();
    EXPECT_TRUE(c->isInitialised());
    EXPECT_EQ(c->getCredit(), 0u);
}

}  // namespace

namespace {

// A board that keeps every image it is handed.
class MirrorBoard : public board::XMemoryBoard {
public:
    void memEncrypt(board::XMemory& memory) override {
        images.emplace_back(memory.image(), memory.image() + board::XMemory::kImageSize);
        memory.releaseHandOver();
    }
    std::vector<std::vector<uint8_t>> images;
};

// A game board started on a file-mode cabinet (as a script's board start on
// a machine without the board setting) must not take the bookings away from
// the file: they would be lost at the next start.
TEST(MemoryFileMode, AConnectedBoardMirrorsTheFileAndNeverReplacesIt) {
    Cabinet c;
    auto mirror = std::make_shared<MirrorBoard>();
    c->setBoard(mirror);
    ASSERT_TRUE(c->incCredit(300, TCreditFrom::CoinA));
    const std::string file = readFile(c.imagePath());
    ASSERT_EQ(mirror->images.size(), 1u);
    EXPECT_EQ(std::string(mirror->images.back().begin(), mirror->images.back().end()), file);
    c->setBoard(nullptr);
    c.restart();
    EXPECT_EQ(c->getCredit(), 300u);
}

TEST(MemoryFileMode, ABookingTheFileRefusesNeverReachesTheBoard) {
    Cabinet c;
    auto mirror = std::make_shared<MirrorBoard>();
    c->setBoard(mirror);
    ASSERT_TRUE(c->incCredit(100, TCreditFrom::Key));
    const std::string folder = c.folder.path().substr(0, c.folder.path().size() - 1);
    std::filesystem::rename(folder, folder + ".moved");
    std::ofstream(folder) << "x";
    EXPECT_FALSE(c->incCredit(50, TCreditFrom::Key));
    std::filesystem::remove(folder);
    std::filesystem::rename(folder + ".moved", folder);
    ASSERT_EQ(mirror->images.size(), 1u);
    EXPECT_EQ(c->getCredit(), 100u);
    c->setBoard(nullptr);
}

}  // namespace
