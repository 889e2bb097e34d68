/*
 * Checks the read, seek, tell and close callbacks that let a decoder treat a block of memory as a
 * file. The tables run each callback on a fresh source with a chosen start position, then compare
 * both the result and the position left behind. A refused call must leave the position where it
 * was.
 */
#include "engine/sound/ogg_memory_source.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace {

using engine::OggMemorySource;
namespace ogg_memory = engine::ogg_memory;

TEST(OggMemorySource, ReadCopiesWholeElementsAndAdvances) {
    const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7};
    struct Case {
        size_t start, elementSize, count, expectedBytes;
    };
    // The result counts bytes, not elements. Of the seven bytes, {0, 2, 10} gets three whole
    // pairs, so 6, and the seventh stays unread; {6, 2, 1} has one byte left, less than an
    // element, so nothing is copied and the position stays at 6.
    const Case cases[] = {
        {0, 1, 3, 3}, {5, 1, 10, 2}, {0, 2, 10, 6}, {6, 2, 1, 0}, {7, 1, 4, 0}, {0, 0, 4, 0}, {0, 4, 1, 4},
    };
    for (const Case& c : cases) {
        OggMemorySource source{bytes.data(), bytes.size(), c.start};
        std::vector<uint8_t> out(16, 0);
        const size_t got = ogg_memory::read(out.data(), c.elementSize, c.count, &source);
        EXPECT_EQ(got, c.expectedBytes) << "start " << c.start << " element " << c.elementSize;
        EXPECT_EQ(source.position, c.start + c.expectedBytes);
        for (size_t i = 0; i < got; ++i)
            EXPECT_EQ(out[i], bytes[c.start + i]);
    }
}

TEST(OggMemorySource, SeekStaysWithinTheBlock) {
    const std::vector<uint8_t> bytes(10, 0);
    struct Case {
        size_t start;
        long long offset;
        int whence;
        int result;
        size_t position;
    };
    // From 3 in a block of 10, +7 lands on 10, the end itself, which is allowed; +8 would be 11
    // and is refused. The INT64_MAX row would overflow a plain sum of position and offset.
    const Case cases[] = {
        {3, 0, SEEK_SET, 0, 0},   {3, 10, SEEK_SET, 0, 10}, {3, 11, SEEK_SET, -1, 3}, {3, -1, SEEK_SET, -1, 3},
        {3, 0, SEEK_END, 0, 10},  {3, -4, SEEK_END, 0, 6},  {3, -11, SEEK_END, -1, 3},
        // From the end, a positive offset lies past the block: refused.
        {3, 2, SEEK_END, -1, 3},
        {3, 4, SEEK_CUR, 0, 7},   {3, 7, SEEK_CUR, 0, 10},  {3, 8, SEEK_CUR, -1, 3},  {3, -4, SEEK_CUR, -1, 3},
        {3, INT64_MAX, SEEK_CUR, -1, 3},
    };
    for (const Case& c : cases) {
        OggMemorySource source{bytes.data(), bytes.size(), c.start};
        EXPECT_EQ(ogg_memory::seek(&source, c.offset, c.whence), c.result)
            << "offset " << c.offset << " whence " << c.whence;
        EXPECT_EQ(source.position, c.position) << "offset " << c.offset << " whence " << c.whence;
        EXPECT_EQ(ogg_memory::tell(&source), long(c.position));
    }
}

TEST(OggMemorySource, CloseRewindsAndAnEmptySourceReadsNothing) {
    const std::vector<uint8_t> bytes(4, 9);
    OggMemorySource source{bytes.data(), bytes.size(), 3};
    EXPECT_EQ(ogg_memory::close(&source), 0);
    EXPECT_EQ(source.position, 0u);

    OggMemorySource empty;
    uint8_t out[4] = {};
    EXPECT_EQ(ogg_memory::read(out, 1, 4, &empty), 0u);
    // The end of an empty source is also its start, so seeking there succeeds, while offset 1 is
    // already past it.
    EXPECT_EQ(ogg_memory::seek(&empty, 0, SEEK_END), 0);
    EXPECT_EQ(ogg_memory::seek(&empty, 1, SEEK_SET), -1);
}

}  // namespace
