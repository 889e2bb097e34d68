// CRC-16/KERMIT of the SAS frames: the check value of the standard text, and
// frames quoted with their CRC whose whole-frame CRC is therefore zero.
#include <gtest/gtest.h>

#include <cstring>

#include "sas/codec/crc16.h"
#include "tests/sas/codec/frame_bytes.h"

namespace {

using sas_test::bytes;

TEST(SasCrc16, CheckValueOfTheDigits) {
    const char* text = "123456789";
    EXPECT_EQ(sas::crc16(reinterpret_cast<const uint8_t*>(text), std::strlen(text)), 0x2189);
}

TEST(SasCrc16, NothingGivesZero) {
    EXPECT_EQ(sas::crc16(nullptr, 0), 0);
}

TEST(SasCrc16, FramesEndingInTheirCrcSumToZero) {
    for (const char* frame : {"01 08 00 00 00 00 00 8D BE", "01 08 FF 00 00 00 01 5E 5A", "01 01 51 08", "01 02 CA 3A",
                              "01 09 00 01 01 76 FA", "01 0E 01 45 D1"}) {
        const std::vector<uint8_t> data = bytes(frame);
        EXPECT_EQ(sas::crc16(data.data(), data.size()), 0) << frame;
        // Low byte first: the body alone gives the last two bytes.
        const uint16_t body = sas::crc16(data.data(), data.size() - 2);
        EXPECT_EQ(body & 0xFF, data[data.size() - 2]) << frame;
        EXPECT_EQ(body >> 8, data[data.size() - 1]) << frame;
    }
}

}  // namespace
