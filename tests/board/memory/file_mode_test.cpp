// File mode: the image survives a restart in its file, a failed write keeps
// the stored state, a damaged file is never overwritten, and crashed saves
// leave nothing behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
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

// The names of the files in a folder, sorted.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Only a missing file is a first start. A file that exists but cannot be the
// image, or fails its check, is damage: reported, never overwritten, copied
// aside once, and every change is refused, at this start and the next.
TEST(MemoryFileMode, DamagedFileIsReportedKeptAsideAndNeverOverwritten) {
    struct Row {
        const char* what;
        std::function<std::string(std::string)> damage;
        bool checksumFails;
    };
    const Row rows[] = {
        {"credit bit", [](std::string f) { return f[kCredit.at(credit::kCredit)] ^= 0x40, f; }, true},
        {"game-data bit", [](std::string f) { return f[kGame.at(7)] ^= 0x01, f; }, true},
        {"truncated", [](std::string f) { return f.substr(0, 4096); }, false},
        {"empty", [](std::string) { return std::string(); }, false},
        {"all zeros", [](std::string f) { return std::string(f.size(), '\0'); }, false},
        {"one byte too long", [](std::string f) { return f + 'x'; }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Cabinet c;
        ASSERT_TRUE(c->incCredit(100, TCreditFrom::Key));
        const std::string file = row.damage(readFile(c.imagePath()));
        std::ofstream(c.imagePath(), std::ios::binary | std::ios::trunc) << file;
        for (int start = 0; start < 2; ++start) {
            c.restart();
            EXPECT_FALSE(c->isInitialised());
            EXPECT_EQ(c->memoryError().code, kErrorImageChecksum);
            if (!row.checksumFails)
                EXPECT_NE(c->memoryError().text.find("accounting.img"), std::string::npos) << c->memoryError().text;
            EXPECT_FALSE(c->incCredit(5, TCreditFrom::Key));
            EXPECT_FALSE(c->setIdentityText("x"));
            c->logEvent(2, 1);
            EXPECT_EQ(readFile(c.imagePath()), file);
            // One copy, whatever the number of starts that found the damage.
            const auto names = filesIn(c.folder.path());
            ASSERT_EQ(names.size(), 2u);
            EXPECT_EQ(names[0], "accounting.img");
            EXPECT_TRUE(names[1].starts_with("accounting.img.damaged-")) << names[1];
            EXPECT_EQ(readFile(c.folder.path() + names[1]), file);
        }
    }
}

// The copy for the attendant that a cut or another writer left unlike the
// damaged file (gone, empty, short, other bytes) is made again at the next
// start that finds the damage; a whole one is kept as it is.
TEST(MemoryFileMode, ACopyAsideUnlikeTheDamagedFileIsMadeAgain) {
    struct Row {
        const char* what;
        std::function<void(const std::string& copy)> change;
        bool madeAgain;
    };
    const Row rows[] = {
        {"removed", [](const std::string& copy) { std::filesystem::remove(copy); }, true},
        {"empty after a cut", [](const std::string& copy) { std::ofstream(copy, std::ios::trunc); }, true},
        {"cut short", [](const std::string& copy) { std::filesystem::resize_file(copy, 100); }, true},
        {"other bytes", [](const std::string& copy) {
             std::fstream(copy, std::ios::in | std::ios::out | std::ios::binary).put('\x7f');
         }, true},
        {"whole", [](const std::string&) {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Cabinet c;
        ASSERT_TRUE(c->incCredit(100, TCreditFrom::Key));
        const std::string file = readFile(c.imagePath()).substr(0, 4096);
        std::ofstream(c.imagePath(), std::ios::binary | std::ios::trunc) << file;
        c.restart();
        const auto names = filesIn(c.folder.path());
        ASSERT_EQ(names.size(), 2u);
        const std::string copy = c.folder.path() + names[1];
        row.change(copy);
        // A copy made again is a new file put in the old one's place.
        const auto inode = [&copy] {
            struct stat info {};
            return ::stat(copy.c_str(), &info) == 0 ? info.st_ino : ino_t(0);
        };
        const ino_t before = inode();
        c.restart();
        EXPECT_EQ(c->memoryError().code, kErrorImageChecksum);
        EXPECT_EQ(filesIn(c.folder.path()), names);
        EXPECT_TRUE(readFile(copy) == file) << "the copy does not hold the damaged file";
        EXPECT_EQ(inode() != before, row.madeAgain);
    }
}

TEST(MemoryFileMode, OnlyAMissingFileIsAFirstStart) {
    Cabinet c;
    ASSERT_TRUE(c->incCredit(100, TCreditFrom::Key));
    std::filesystem::remove(c.imagePath());
    c.restart();
    EXPECT_TRUE(c->isInitialised());
    EXPECT_FALSE(c->hasMemoryError());
    EXPECT_EQ(c->getCredit(), 0u);
    EXPECT_EQ(readFile(c.imagePath()).size(), kImageSize);
}

// Saves cut short by a crash leave their temporary files; the next start
// removes them and nothing else.
TEST(MemoryFileMode, StartRemovesTheTemporaryFilesOfInterruptedSaves) {
    Cabinet c;
    ASSERT_TRUE(c->incCredit(100, TCreditFrom::Key));
    for (const char* name : {".accounting.img.a1B2c3", ".accounting.img.zzzzzz"})
        std::ofstream(c.folder.path() + name) << std::string(kImageSize, 'x');
    const std::vector<std::string> kept = {".accounting.img.damaged", ".other.img.a1B2c3", "accounting.img.a1B2c3",
                                           "7.slot"};
    for (const std::string& name : kept)
        std::ofstream(c.folder.path() + name) << "keep";
    c.restart();
    EXPECT_EQ(c->getCredit(), 100u);
    std::vector<std::string> expected = kept;
    expected.push_back("accounting.img");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filesIn(c.folder.path()), expected);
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
