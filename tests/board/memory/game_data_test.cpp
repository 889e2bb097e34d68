// Game-data slots: the current one in the image, the others in enciphered
// files that the slot table names, and what a restart reads back.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "base/block_decipher.h"
#include "base/xtea.h"
#include "board/memory/slot_file.h"
#include "memory_test_kit.h"
#include "tests/base/hex_bytes.h"

namespace {

using namespace board;
using namespace board::layout;
using memory_test::readFile;
using memory_test::TempFolder;

// A file-mode memory with the slot table at hand.
struct FileMemory : memory_test::FileMemory {
    std::string slotPath(uint16_t slot) const {
        return folder.path() + slot_file::fileName(slot, memory_test::slotParams());
    }
    // The table entry that names `slot`, or -1.
    int entryOf(uint16_t slot) {
        for (size_t i = 0; i < game::kSlotEntries; ++i)
            if (memory_test::u16(*memory, kGame, game::kSlotTable + 2 * i) == slot)
                return static_cast<int>(i);
        return -1;
    }
    uint32_t wordOf(int entry) { return memory_test::u32(*memory, kGame, game::kSlotWords + 4 * entry); }
};

// A fixed slot file under today's key material: slots written by earlier
// builds keep reading.
TEST(MemorySlotFile, TheFileIsTheFixedVector) {
    const std::string file = slot_file::encode("game data", 0x00120034, memory_test::slotParams());
    EXPECT_EQ(cipher_test::hexOf(file), "3F79A76AD766ED681CB7389E1888F4B0");
    EXPECT_EQ(slot_file::decode(file, 0x00120034, memory_test::slotParams()), std::optional<std::string>("game data"));
}

TEST(MemorySlotFile, RoundTripAndEveryRefusal) {
    const auto& params = memory_test::slotParams();
    for (size_t size : {0, 1, 2, 3, 10, 4096}) {
        const std::string data(size, 'q');
        const std::string file = slot_file::encode(data, 0x00120034, params);
        EXPECT_EQ(file.size() % 8, 0u);
        EXPECT_GE(file.size(), size + 6);
        EXPECT_EQ(slot_file::decode(file, 0x00120034, params), std::optional<std::string>(data)) << size;
    }
    const std::string file = slot_file::encode("payload", 0x00120034, params);
    EXPECT_EQ(slot_file::decode(file, 0x00120035, params), std::nullopt);  // another word
    EXPECT_EQ(slot_file::decode(file.substr(0, 8), 0x00120034, params), std::nullopt);
    EXPECT_EQ(slot_file::decode(file.substr(0, file.size() - 1), 0x00120034, params), std::nullopt);
    EXPECT_EQ(slot_file::decode("", 0x00120034, params), std::nullopt);
    std::string damaged = file;
    damaged[0] ^= 1;  // chaining spoils every later block, the check word too
    EXPECT_EQ(slot_file::decode(damaged, 0x00120034, params), std::nullopt);
    // A length field that claims more than the file holds.
    std::string plain(16, '\0');
    put<uint16_t>(reinterpret_cast<uint8_t*>(plain.data()), 0, 200);
    base::blockEncipher({reinterpret_cast<uint8_t*>(plain.data()), plain.size()},
                        base::xteaConstants(params.key, base::kXteaFullCycles), 7, params.chainConstant);
    EXPECT_EQ(slot_file::decode(plain, 7, params), std::nullopt);
}

TEST(MemoryGameData, CurrentSlotIsReplacedInPlace) {
    FileMemory m;
    m->setGameData(5, "first");
    m->setGameData(5, "second");
    EXPECT_EQ(m->getGameData(5), "second");
    EXPECT_EQ(m.entryOf(5), -1);
    EXPECT_FALSE(std::filesystem::exists(m.slotPath(5)));
}

TEST(MemoryGameData, SwitchingPutsTheOutgoingSlotIntoItsFile) {
    FileMemory m;
    m->setGameData(7, "seven");
    m->setGameData(5, "five");  // 7 goes to its file and the cache
    ASSERT_EQ(m->cachedSlots(), 1u);
    EXPECT_EQ(m->getGameData(7), "seven");  // from the cache: 5 goes out, 7 comes in
    const int five = m.entryOf(5);
    ASSERT_GE(five, 0);
    const uint32_t word = m.wordOf(five);
    EXPECT_NE(word & 0xFFFF, 0u);
    EXPECT_NE(word >> 16, 0u);
    EXPECT_EQ(slot_file::decode(readFile(m.slotPath(5)), word, memory_test::slotParams()),
              std::optional<std::string>("five"));
    EXPECT_EQ(m.entryOf(7), -1);  // 7's entry is freed while it is current
    EXPECT_EQ(memory_test::u16(*m, kGame, game::kCurrentSlot), 7);
    EXPECT_EQ(m->getGameData(5), "five");
}

TEST(MemoryGameData, UnknownSlotGivesNothingAndKeepsTheCurrent) {
    FileMemory m;
    m->setGameData(3, "three");
    EXPECT_EQ(m->getGameData(9), "");
    EXPECT_EQ(memory_test::u16(*m, kGame, game::kCurrentSlot), 3);
    EXPECT_EQ(m->getGameData(3), "three");
}

TEST(MemoryGameData, SizeLimit) {
    FileMemory m;
    EXPECT_NO_THROW(m->setGameData(1, std::string(4096, 'a')));
    try {
        m->setGameData(1, std::string(4097, 'b'));
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "game data size (4097) > memory size (4096)");
    }
    EXPECT_EQ(m->getGameData(1), std::string(4096, 'a'));
}

TEST(MemoryGameData, RestartReadsTheNamedFilesOnly) {
    FileMemory m;
    m->setGameData(1, "one");
    m->setGameData(2, "two");
    m->setGameData(3, "three");  // 1 and 2 in files, 3 current
    m.restart();
    EXPECT_EQ(m->cachedSlots(), 2u);
    EXPECT_EQ(m->getGameData(3), "three");
    EXPECT_EQ(m->getGameData(2), "two");
    EXPECT_EQ(m->getGameData(1), "one");

    // An entry with a zero word is never read, and neither is a damaged file.
    const int two = m.entryOf(2), three = m.entryOf(3);
    ASSERT_GE(two, 0);
    ASSERT_GE(three, 0);
    memory_test::setU32(*m, kGame, game::kSlotWords + 4 * two, 0);
    std::ofstream(m.slotPath(3), std::ios::binary | std::ios::trunc) << "12345678";
    m->loadFiles(m.folder.path());
    EXPECT_EQ(m->cachedSlots(), 2u);  // what the cache held already stays
    XMemory other(m.clocks.clock());
    std::memcpy(other.image(), m->image(), kImageSize);
    other.loadFiles(m.folder.path());
    EXPECT_EQ(other.cachedSlots(), 0u);
}

TEST(MemoryGameData, FailedFileKeepsTheOldTableEntry) {
    FileMemory m;
    m->setGameData(1, "one");
    m->setGameData(2, "two");  // 1 in its file
    const int one = m.entryOf(1);
    const uint32_t word = m.wordOf(one);
    const std::string before(reinterpret_cast<const char*>(m->image()), kImageSize);
    // The folder gives way to a file: nothing can be written there.
    std::filesystem::rename(m.folder.path(), m.folder.path().substr(0, m.folder.path().size() - 1) + ".moved");
    std::ofstream(m.folder.path().substr(0, m.folder.path().size() - 1)) << "x";
    EXPECT_THROW(m->setGameData(3, "three"), std::runtime_error);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m->image()), kImageSize), before);
    EXPECT_EQ(m.wordOf(one), word);
    EXPECT_EQ(m->getGameData(2), "two");
    std::filesystem::remove(m.folder.path().substr(0, m.folder.path().size() - 1));
    std::filesystem::rename(m.folder.path().substr(0, m.folder.path().size() - 1) + ".moved", m.folder.path());
}

TEST(MemoryGameData, FullSlotTableRefusesTheSwitch) {
    FileMemory m;
    m->setGameData(5, "five");
    for (size_t i = 0; i < game::kSlotEntries; ++i) {
        memory_test::setU16(*m, kGame, game::kSlotTable + 2 * i, static_cast<uint16_t>(1000 + i));
        memory_test::setU32(*m, kGame, game::kSlotWords + 4 * i, 0x00010001);
    }
    const std::string before(reinterpret_cast<const char*>(m->image()), kImageSize);
    EXPECT_THROW(m->setGameData(6, "six"), std::runtime_error);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(m->image()), kImageSize).substr(kGame.offset, kGame.size),
              before.substr(kGame.offset, kGame.size));
    EXPECT_EQ(m->getGameData(5), "five");
    EXPECT_FALSE(std::filesystem::exists(m.slotPath(5)));
}

TEST(MemoryGameData, CrashBetweenSlotFileAndImageLosesNothing) {
    FileMemory m;
    m->setGameData(1, "one");
    m->setGameData(2, "two");  // 1 in its file
    m->setGameData(1, "one again");  // 2 in its file, 1 current
    const std::string imagePath = m.folder.path() + "accounting.img";
    const std::string stored = readFile(imagePath);
    m->setGameData(3, "three");  // 1 goes out under a new word
    // The image as it was before that switch, as if the process died after
    // the slot file was written.
    std::ofstream(imagePath, std::ios::binary | std::ios::trunc) << stored;
    m.restart();
    ASSERT_TRUE(m->isInitialised());
    EXPECT_EQ(m->getGameData(1), "one again");
    EXPECT_EQ(m->getGameData(2), "two");
}

}  // namespace
