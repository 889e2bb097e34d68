// The image's layout: where each region and checksum lies, the settings a
// first start writes, the region checksum and the time base.
#include <gtest/gtest.h>

#include "board/memory/adler32_from_zero.h"
#include "board/memory/time_base.h"
#include "memory_test_kit.h"

namespace {

using namespace board;
using namespace board::layout;
using memory_test::FreshMemory;

// A region's checksum takes the four bytes straight after it, so the next region begins at sum() +
// 4. Settings end at 509, their sum fills 509 to 512, and credit starts at 513. Moving or resizing
// one region shifts those behind it.
TEST(MemoryLayout, RegionsTileTheImageWithTheirChecksums) {
    struct Row {
        Region region;
        size_t offset, size, sum;
        uint8_t format;
    };
    const Row rows[] = {
        {kSettings, 0, 509, 509, 1}, {kCredit, 513, 581, 1094, 1}, {kLog, 1098, 4428, 5526, 2},
        {kGame, 5530, 6240, 11770, 1},
    };
    size_t next = 0;
    for (const Row& row : rows) {
        EXPECT_EQ(row.region.offset, row.offset);
        EXPECT_EQ(row.region.size, row.size);
        EXPECT_EQ(row.region.sum(), row.sum);
        EXPECT_EQ(row.region.format, row.format);
        EXPECT_EQ(row.region.offset, next);
        next = row.region.sum() + 4;
    }
    // The last checksum closes the image with no spare bytes: 11770 + 4 = 11774.
    EXPECT_EQ(next, kImageSize);
    EXPECT_EQ(kImageSize, 11774u);
}

TEST(MemoryLayout, FirstStartWritesTheSettingsDefaults) {
    FreshMemory m;
    struct Row {
        size_t offset;
        int width;  // 1 or 2 bytes
        uint32_t value;
    };
    const Row rows[] = {
        {0, 1, 1},     {31, 2, 500},   {37, 1, 1},     {38, 1, 2},     {69, 1, 7},     {186, 2, 100},
        {188, 2, 1},   {190, 2, 2},    {192, 2, 5},    {194, 2, 10},   {196, 2, 20},   {198, 2, 50},
        {200, 2, 100}, {202, 2, 200},  {206, 1, 2},    {209, 2, 1},    {251, 2, 100},  {253, 2, 1},
        {33, 1, 0},    {35, 1, 0},     {36, 1, 0},     {39, 1, 0},     {40, 1, 0},     {41, 1, 0},
        {42, 1, 0},    {70, 1, 0},     {173, 2, 0},    {177, 2, 0},    {204, 2, 0},    {315, 1, 0},
    };
    for (const Row& row : rows) {
        // The width matters because fields sit side by side: offsets 37 and 38 are separate
        // one-byte settings, 1 and 2, and a two-byte read at 37 would mix them.
        const uint32_t stored =
            row.width == 1 ? m->image()[kSettings.at(row.offset)] : memory_test::u16(*m, kSettings, row.offset);
        EXPECT_EQ(stored, row.value) << "settings offset " << row.offset;
    }
    for (size_t at : {1, 5, 9, 13, 17, 21, 233, 316, 326})
        EXPECT_EQ(memory_test::u32(*m, kSettings, at), 0u) << "settings offset " << at;
    // A region's first byte is its format number, matching the format column of the tiling test;
    // settings have theirs checked by the first row above.
    EXPECT_EQ(m->image()[kCredit.offset], 1);
    EXPECT_EQ(m->image()[kLog.offset], 2);
    EXPECT_EQ(m->image()[kGame.offset], 1);
}

TEST(MemoryLayout, CommittedRegionsCarryTheirAdlerSumsFromZero) {
    FreshMemory m;
    ASSERT_TRUE(m->incCredit(10, TCreditFrom::Key));
    // The sum is taken over r.size bytes from the region's start, so it does not cover its own
    // four bytes.
    for (const Region& r : kRegions)
        EXPECT_EQ(get<uint32_t>(m->image(), r.sum()), adler32FromZero({m->image() + r.offset, r.size}));
}

// Standard Adler-32 starts at 1; starting from 0 makes empty input give 0. For "abc" the low half
// is 97 + 98 + 99 = 294 (0x126) and the high half adds up the running totals, 97 + 195 + 294 = 586
// (0x24a).
TEST(MemoryLayout, AdlerFromZeroMatchesZlibStartedFromZero) {
    // Expected values from Python: zlib.adler32(data, 0).
    struct Row {
        std::string data;
        uint32_t sum;
    };
    std::string ramp;
    for (int i = 0; i < 5120; ++i)
        ramp += static_cast<char>(i % 256);
    const Row rows[] = {
        {"", 0x0},
        {"a", 0x610061},
        {"abc", 0x24a0126},
        {"Wikipedia", 0x11dd0397},
        {ramp, 0xfc4f687},
        {std::string(5552, '\xff'), 0xdbdf9b8b},  // the longest run zlib sums before it reduces
        {std::string(5553, '\xff'), 0x78789c8a},
    };
    for (const Row& row : rows)
        EXPECT_EQ(adler32FromZero({reinterpret_cast<const uint8_t*>(row.data.data()), row.data.size()}), row.sum)
            << row.data.size() << " bytes";
}

// Stored times are unsigned 32-bit seconds since the base: 1700000000 - 1175006288 = 524993712.
// Earlier times clamp to 0 instead of wrapping, so they don't survive a round trip: 1175006287 is
// stored as 0 and reads back as 1175006288.
TEST(MemoryLayout, TimesCountFromTheTimeBase) {
    // date -u -d @1175006288: Tue Mar 27 14:38:08 UTC 2007
    EXPECT_EQ(kTimeBase, 1175006288);
    struct Row {
        int64_t unix;
        uint32_t stored;
    };
    const Row rows[] = {
        {0, 0}, {1175006287, 0}, {1175006288, 0}, {1175006289, 1}, {1700000000, 524993712},
        {1175006288 + 0xFFFFFFFFll, 0xFFFFFFFF},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(toMemoryTime(row.unix), row.stored) << row.unix;
    }
    EXPECT_EQ(toUnixTime(0), 1175006288);
    EXPECT_EQ(toUnixTime(524993712), 1700000000);
}

}  // namespace
