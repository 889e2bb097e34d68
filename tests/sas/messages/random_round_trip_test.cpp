// Round trips with random field values inside each encoding's limits: a
// message filled at random packs to a frame whose CRC and length byte hold,
// the frame unpacks into a fresh message of the class with the same values,
// field by field, and that message packs to the same bytes.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "sas/codec/crc16.h"
#include "sas/codec/data_connector.h"
#include "sas/messages/command_table.h"
#include "tests/sas/codec/frame_bytes.h"
#include "tests/sas/messages/random_fields.h"

namespace {

using sas_test::error_text;
using sas_test::hex;

// Builds two messages of one class from the command table each round: a random visitor fills the
// first, which is packed, and the second starts fresh and unpacks that frame. The families list
// the codes and rules_of narrows the values of some. One generator with a fixed seed feeds all
// codes in turn, so adding a code or a round shifts the values of everything after it. The first
// failed check ends the whole test.
struct Family {
    const char* name;
    std::vector<uint8_t> codes;
};

// The codes each family's round trips cover, and what their random values
// must respect besides their encodings.
const std::vector<Family> families = {
    {"AFT", {0x72, 0x73, 0x74, 0x75, 0x76}},
    {"ticketing", {0x3D, 0x4C, 0x4D, 0x57, 0x58, 0x70, 0x71, 0x7B, 0x7C, 0x7D}},
    {"game identity", {0x1F, 0x21, 0x53, 0x54, 0x55, 0x56, 0x6E}},
};

// Starts from the defaults, lists of 0 to 10 items and texts up to 253 bytes, and narrows single
// codes. A choices key must equal the name that serialize passes for the field, or the filler
// draws from the field's full range.
sas_test::fill_rules_t rules_of(uint8_t code) {
    sas_test::fill_rules_t rules;
    switch (code) {
    case 0x71:
        rules.choices["parsing_code"] = {0};  // the one layout that is known
        break;
    case 0x6E:
        rules.choices["action"] = {0, 1, 2, 3};
        rules.choices["status"] = {0x00, 0x01, 0x40, 0x41, 0x42};
        break;
    case 0x75:
    case 0x76:
        rules.list_limit = 11;
        break;
    case 0x7C:
        // Five texts of at most 40 bytes, each behind a code and a length byte, take 5 * 42 = 210
        // bytes, which one length byte can count.
        rules.list_limit = 5;
        break;
    case 0x56:
        rules.list_limit = 127;
        break;
    default:
        break;
    }
    return rules;
}

std::vector<std::string> fields_of(sas::sas_data_t& message) {
    sas_test::field_lister_t lister;
    message.serialize(lister);
    return lister.fields;
}

constexpr int rounds = 100;

TEST(SasRandomRoundTrips, EveryFieldComesBackAsItWent) {
    std::mt19937_64 random(0x5A5);
    for (const Family& family : families) {
        for (const uint8_t code : family.codes) {
            const sas::command_info_t& entry = sas::get_command_table()[code];
            ASSERT_TRUE(entry.has_classes()) << family.name << " " << int(code);
            const sas_test::fill_rules_t rules = rules_of(code);
            for (const bool answer : {false, true}) {
                for (int round = 0; round < rounds; ++round) {
                    const auto poll = entry.poll_factory(sas::default_connector);
                    poll->address = uint8_t(random() & 0x7F);
                    const auto make = [&] {
                        auto message = answer ? entry.response_factory(sas::default_connector)
                                              : entry.poll_factory(sas::default_connector);
                        // For a poll the cast gives null and the link is skipped. The linked poll
                        // is declared first in the round, so it outlives both messages.
                        if (auto* response = dynamic_cast<sas::sas_data_response_t*>(message.get()))
                            response->query = dynamic_cast<sas::sas_data_pool_t*>(poll.get());
                        return message;
                    };
                    const auto message = make();
                    message->address = poll->address;
                    // Each message needs a new filler, since optionals_held never turns true again
                    // once it has dropped.
                    sas_test::random_filler_t filler(random, rules);
                    message->serialize(filler);

                    std::vector<uint8_t> frame;
                    ASSERT_EQ(error_text([&] { message->pack(frame); }), "")
                        << family.name << " " << int(code) << " answer " << answer << " round " << round;
                    // Run over the frame together with its two CRC bytes, the CRC comes out as 0.
                    if (message->has_crc)
                        ASSERT_EQ(sas::crc16(frame.data(), frame.size()), 0) << int(code);
                    // The address, the code, the length byte itself and the two CRC bytes are not
                    // counted.
                    if (message->has_length)
                        ASSERT_EQ(frame[2], frame.size() - 5) << int(code);

                    // No address is set by hand here, so the byte comparison at the end also shows
                    // that unpack takes it from the frame.
                    const auto read = make();
                    sas::unpack_buffer_t in{frame, 0};
                    ASSERT_EQ(error_text([&] { read->unpack(in); }), "")
                        << int(code) << " answer " << answer << " frame " << hex(frame);
                    ASSERT_EQ(fields_of(*read), fields_of(*message)) << int(code) << " frame " << hex(frame);
                    std::vector<uint8_t> again;
                    read->pack(again);
                    ASSERT_EQ(hex(again), hex(frame)) << int(code);
                }
            }
        }
    }
}

}  // namespace
