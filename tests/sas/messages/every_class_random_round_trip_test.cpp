// Every class the command table can make, filled with random values inside
// each field's limits: it packs to a frame whose CRC and length byte hold,
// the frame unpacks into a fresh message of the class with the same values,
// field by field, and that message packs to the same bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "sas/codec/crc16.h"
#include "sas/messages/command_table.h"
#include "tests/sas/messages/frame_cases.h"
#include "tests/sas/messages/random_fields.h"

namespace {

using namespace sas_test;

constexpr int rounds = 24;

TEST(SasRandomRoundTrip, EveryClassKeepsItsFields) {
    std::mt19937_64 random(25);
    int checked = 0;
    for (const sas::command_info_t& entry : sas::get_command_table()) {
        if (!entry.has_classes())
            continue;
        for (const bool answer : {false, true}) {
            for (int round = 0; round < rounds; ++round) {
                const auto poll = make(entry.command, false);
                poll->address = uint8_t(random() & 0x7F);
                const auto message = round_message(entry.command, answer, *poll, round);
                fill_at_random(*message, random);
                const std::string what = hex(std::vector<uint8_t>{entry.command}) + (answer ? " answer" : " poll") +
                                         " round " + std::to_string(round);

                std::vector<uint8_t> frame;
                ASSERT_EQ(error_text([&] { message->pack(frame); }), "") << what;
                if (message->has_crc)
                    ASSERT_EQ(sas::crc16(frame.data(), frame.size()), 0) << what;
                if (message->has_length)
                    ASSERT_EQ(frame[2], frame.size() - (message->has_crc ? 5 : 3)) << what;

                const auto read = round_message(entry.command, answer, *poll, round);
                sas::unpack_buffer_t in{frame, 0};
                ASSERT_EQ(error_text([&] { read->unpack(in); }), "") << what << ": " << hex(frame);
                EXPECT_EQ(dump(*read), dump(*message)) << what << ": " << hex(frame);
                std::vector<uint8_t> again;
                read->pack(again);
                EXPECT_EQ(hex(again), hex(frame)) << what;
            }
            ++checked;
        }
    }
    EXPECT_GE(checked, 2 * 119);
}

}  // namespace
