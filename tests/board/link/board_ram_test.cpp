// The board RAM's banks: which one a load uses, the record cipher, what a
// save writes, formatting, and saves cut off at any point.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "base/params_settings.h"
#include "board/link/board_ram.h"
#include "board/memory/memory_layout.h"
#include "tests/base/hex_bytes.h"

namespace board {
namespace {

const RamKey kKey{base::defaultBoardLinkParams().ramKeyWords, 0x4711};

// Which bank a load takes for each pair of generations (rows gA 0-3,
// columns gB 0-3), given which sums match: 'A', 'B' or '-' (Bad RAM CRC).
struct PickRow {
    bool sumA, sumB;
    const char* table[4];  // table[gA][gB]
};

TEST(BoardRamBanks, EveryGenerationPairWithEverySumState) {
    const PickRow rows[] = {
        // gB:               0123      0123      0123      0123
        {true, true, {"BBA-", "A-B-", "BA--", "----"}},
        {true, false, {"AAA-", "A-A-", "AA--", "----"}},
        {false, true, {"BBB-", "B-B-", "BB--", "----"}},
        {false, false, {"----", "----", "----", "----"}},
    };
    for (const PickRow& row : rows)
        for (uint8_t a = 0; a < 4; ++a)
            for (uint8_t b = 0; b < 4; ++b) {
                const int bank = BoardRam::pickBank(a, b, row.sumA, row.sumB);
                const char got = bank < 0 ? '-' : char('A' + bank);
                EXPECT_EQ(got, row.table[a][b]) << "gA " << int(a) << " gB " << int(b) << " sums " << row.sumA
                                                << row.sumB;
            }
}

TEST(BoardRamBanks, RecordCipherDependsOnPlaceSerialAndKey) {
    std::array<uint8_t, 16> plain{};
    std::iota(plain.begin(), plain.end(), uint8_t(1));
    auto at16 = plain, at32 = plain, otherSerial = plain;
    BoardRam::encipherRecord(at16, 16, kKey);
    BoardRam::encipherRecord(at32, 32, kKey);
    RamKey other = kKey;
    other.serial += 1;
    BoardRam::encipherRecord(otherSerial, 16, other);
    EXPECT_NE(at16, plain);
    EXPECT_NE(at16, at32);
    EXPECT_NE(at16, otherSerial);
    BoardRam::decipherRecord(at16, 16, kKey);
    EXPECT_EQ(at16, plain);
}

// A fixed record under today's RAM key: a board written by earlier builds
// keeps loading.
TEST(BoardRamBanks, ARecordIsTheFixedVector) {
    std::array<uint8_t, 16> record{};
    std::iota(record.begin(), record.end(), uint8_t(1));
    const std::array<uint8_t, 16> plain = record;
    BoardRam::encipherRecord(record, 48, kKey);
    EXPECT_EQ(cipher_test::hexOf(record.data(), record.size()), "608C436E8FDC0EF3B944E85C8F70109B");
    BoardRam::decipherRecord(record, 48, kKey);
    EXPECT_EQ(record, plain);
}

// The board's side: the enciphered RAM that record writes land in.
struct Board {
    std::vector<uint8_t> ram = std::vector<uint8_t>(BoardRam::kSize, 0);
    void apply(const RamRecordWrite& w) { std::copy(w.bytes.begin(), w.bytes.end(), ram.begin() + w.offset); }
    // What a host loading this RAM gets, or nothing.
    std::optional<std::vector<uint8_t>> load(BoardRam* host = nullptr) const {
        BoardRam fresh;
        BoardRam& ramOfHost = host ? *host : fresh;
        ramOfHost.storeChunk(0, ram);
        try {
            auto image = ramOfHost.decipherAndPick(kKey);
            return std::vector<uint8_t>(image.begin(), image.end());
        } catch (const std::runtime_error&) {
            return std::nullopt;
        }
    }
};

std::vector<uint8_t> randomImage(std::mt19937& random) {
    std::vector<uint8_t> image(layout::kImageSize);
    for (auto& b : image)
        b = uint8_t(random());
    return image;
}

TEST(BoardRamBanks, FormatLeavesTwoBlankBanksAndTheFirstSaveGoesToBWithGenerationOne) {
    Board board;
    BoardRam host;
    for (const auto& w : host.format(kKey))
        board.apply(w);
    EXPECT_EQ(host.writeBank(), 1);
    EXPECT_EQ(host.generation(0), 0);
    EXPECT_EQ(host.generation(1), 0);
    EXPECT_EQ(host.storedSum(0), host.storedSum(1));
    EXPECT_EQ(board.load(), std::vector<uint8_t>(layout::kImageSize, 0));

    std::vector<uint8_t> image(layout::kImageSize, 0);
    image[100] = 9;
    for (const auto& w : host.commit(image, kKey))
        board.apply(w);
    BoardRam reader;
    EXPECT_EQ(board.load(&reader), image);
    EXPECT_EQ(reader.generation(1), 1);
    EXPECT_EQ(reader.writeBank(), 0);
}

TEST(BoardRamBanks, OneChangedCounterCostsTwoWritesAndNoChangeNone) {
    BoardRam host;
    host.format(kKey);
    std::vector<uint8_t> image(layout::kImageSize, 0);
    EXPECT_TRUE(host.commit(image, kKey).empty());
    EXPECT_EQ(host.writeBank(), 1);  // nothing sent, the bank stays
    image[layout::kCredit.at(layout::credit::kCredit)] = 5;
    const auto writes = host.commit(image, kKey);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].offset, BoardRam::kBankSize + 16 + (layout::kCredit.at(layout::credit::kCredit) / 16) * 16);
    EXPECT_EQ(writes[1].offset, BoardRam::kBankSize);  // the header, last
    // The other bank still holds the old figure: the next save writes it there too.
    EXPECT_EQ(host.commit(image, kKey).size(), 2u);
    EXPECT_TRUE(host.commit(image, kKey).empty());
}

TEST(BoardRamBanks, TheImagesLastRecordIsPaddedWithZeros) {
    BoardRam host;
    host.format(kKey);
    std::vector<uint8_t> image(layout::kImageSize, 0);
    image.back() = 0xEE;
    const auto writes = host.commit(image, kKey);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].offset, BoardRam::kBankSize + 16 + 735 * 16);
}

// Power cuts: every save is cut after a random number of its record writes;
// a load then gives the image of the last whole save or the one cut, never
// a mix, and saving on from the loaded state keeps that true.
TEST(BoardRamBanks, ACutSaveLeavesTheOldOrTheNewImageNeverAMix) {
    std::mt19937 random(1123);
    Board board;
    BoardRam host;
    for (const auto& w : host.format(kKey))
        board.apply(w);
    std::vector<uint8_t> whole(layout::kImageSize, 0);  // what the last uncut save wrote
    for (int round = 0; round < 60; ++round) {
        std::vector<uint8_t> next = whole;
        const int changes = 1 + int(random() % 40);
        for (int i = 0; i < changes; ++i)
            next[random() % next.size()] = uint8_t(random());
        if (round % 7 == 0)
            next = randomImage(random);
        const auto writes = host.commit(next, kKey);
        const size_t cut = random() % (writes.size() + 1);
        for (size_t i = 0; i < cut; ++i)
            board.apply(writes[i]);
        BoardRam reloaded;
        const auto loaded = board.load(&reloaded);
        ASSERT_TRUE(loaded) << round;
        const bool old = *loaded == whole, fresh = *loaded == next;
        ASSERT_TRUE(old || fresh) << "round " << round << " cut " << cut << " of " << writes.size();
        if (cut == writes.size())
            ASSERT_TRUE(fresh) << round;
        // After the cut the host starts again from what the board holds.
        whole = *loaded;
        host = std::move(reloaded);
    }
}

TEST(BoardRamBanks, ChunksPastTheEndAreClipped) {
    BoardRam ram;
    std::vector<uint8_t> chunk(40, 0xAB);
    ram.storeChunk(BoardRam::kSize - 8, chunk);
    ram.storeChunk(BoardRam::kSize + 8, chunk);
    EXPECT_EQ(ram.plain().size(), BoardRam::kSize);
    EXPECT_EQ(ram.plain()[BoardRam::kSize - 1], 0xAB);
    EXPECT_EQ(ram.plain()[BoardRam::kSize - 9], 0);
}

}  // namespace
}  // namespace board
