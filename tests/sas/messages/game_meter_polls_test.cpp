// The meters of one game: frames of 51, 52, 6F and AF, the 255-item limit
// of the extended meters, and the meters each answer reads and stores.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sas/codec/data_connector.h"
#include "sas/codec/errors.h"
#include "sas/messages/game_meter_polls.h"
#include "tests/sas/messages/frame_cases.h"
#include "tests/sas/messages/message_probe.h"

namespace {

using sas_test::bytes;
using sas_test::error_text;
using sas_test::hex;
using sas_test::with_crc;
using Calls = std::vector<std::string>;

// Reports each meter's width as the connector of a machine would: 4 bytes,
// or 5 for meter 000D.
struct sized_connector_t : sas_test::recording_connector_t {
    // The base call comes first so that it records the width the answer passed in; only then is
    // that width replaced by 5 or 4.
    uint64_t read_meter(uint32_t code, uint32_t game, uint8_t& size) override {
        const uint64_t value = recording_connector_t::read_meter(code, game, size);
        size = code == 0x0D ? 5 : 4;
        return value;
    }
};

// Serves both the 6F and the AF poll: the cast to the 6F type succeeds for either. A message of
// another type would make the reference cast throw.
void fill_6F(sas::sas_data_t& m) {
    auto& p = dynamic_cast<sas::send_extended_meters_for_game_6F_t&>(m);
    p.game_number = 1;
    p.meter_ids = {0x0000, 0x0005};
}

TEST(SasGameMeters, FramesAsQuoted) {
    // Returns a filler that holds its own copy of the list, so the temporary lists written in the
    // table below are still there when the filler runs. It fills AF answers too, since they share
    // the 6F answer's type.
    const auto answer_6F = [](std::vector<sas::extended_meter_t> meters) {
        return [=](sas::sas_data_t& m) {
            auto& r = dynamic_cast<sas::send_extended_meters_for_game_response_6F_t&>(m);
            r.game_number = 1;
            r.meters = meters;
        };
    };
    // Each row has a label, the command, true for an answer, a filler and the expected frame. An
    // extended meter travels as its code, low byte first, a width byte and that many BCD bytes:
    // 0x0005 with width 4 and value 250 is 05 00 04 00 00 02 50. An absent meter is a width of 0
    // with no value, so it adds only three bytes and the length rises from 09 to 0C.
    sas_test::check_frame_cases({
        {"51 poll", 0x51, false, [](auto&) {}, "01 51"},
        {"51 answer", 0x51, true, [](auto& m) { dynamic_cast<sas::meter_fields_response_t&>(m).values[0] = 5; },
         "01 51 00 05 29 92"},
        {"52 poll", 0x52, false, [](auto& m) { dynamic_cast<sas::send_game_n_meters_52_t&>(m).game_number = 1; },
         "01 52 00 01 69 3B"},
        {"52 answer", 0x52, true,
         [](auto& m) {
             // The four meters have different values so that a swapped pair would show in the
             // frame. 12345678 fills all eight digits of its four BCD bytes.
             auto& r = dynamic_cast<sas::send_game_n_meters_response_52_t&>(m);
             r.game_number = 1;
             r.total_coin_in = 12345678;
             r.total_coin_out = 2;
             r.total_jackpot = 3;
             r.games_played = 4;
         },
         with_crc("01 52 00 01 12 34 56 78 00 00 00 02 00 00 00 03 00 00 00 04")},
        {"6F poll", 0x6F, false, fill_6F, "01 6F 06 00 01 00 00 05 00 7F 02"},
        {"AF poll", 0xAF, false, fill_6F, "01 AF 06 00 01 00 00 05 00 6C AC"},
        {"6F poll without codes", 0x6F, false, [](auto&) {}, with_crc("01 6F 02 00 00")},
        {"6F answer", 0x6F, true, answer_6F({{0x0005, 4, 250}}), "01 6F 09 00 01 05 00 04 00 00 02 50 A1 CE"},
        {"6F answer with an absent meter", 0x6F, true, answer_6F({{0x0005, 4, 250}, {0x0099, 0, 0}}),
         "01 6F 0C 00 01 05 00 04 00 00 02 50 99 00 00 CF 03"},
        {"AF answer, widest meter", 0xAF, true, answer_6F({{0x1234, 9, 123456789012345678}}),
         with_crc("01 AF 0E 00 01 34 12 09 12 34 56 78 90 12 34 56 78")},
    });
}

TEST(SasGameMeters, ExtendedMetersReadBackAsSent) {
    auto read = sas::create<sas::send_extended_meters_for_game_response_6F_t>(sas::default_connector);
    sas::unpack_buffer_t in{bytes("01 6F 0C 00 01 05 00 04 00 00 02 50 99 00 00 CF 03"), 0};
    read->unpack(in);
    EXPECT_EQ(read->game_number, 1);
    // The absent meter is kept as an entry with width 0 and value 0 and is not dropped, so the
    // reader can still tell which codes were asked for.
    EXPECT_EQ(read->meters, (std::vector<sas::extended_meter_t>{{0x0005, 4, 250}, {0x0099, 0, 0}}));
    auto poll = sas::create<sas::send_extended_meters_for_game_AF_t>(sas::default_connector);
    in = {bytes("01 AF 06 00 01 00 00 05 00 6C AC"), 0};
    poll->unpack(in);
    EXPECT_EQ(poll->meter_ids, (std::vector<unsigned short>{0x0000, 0x0005}));
    // A fresh poll is used so that the codes read above cannot remain in the list. A length of 02
    // covers the game number alone, which is a valid poll with no codes and not an error.
    poll = sas::create<sas::send_extended_meters_for_game_AF_t>(sas::default_connector);
    in = {bytes(with_crc("01 AF 02 00 07")), 0};
    poll->unpack(in);
    EXPECT_TRUE(poll->meter_ids.empty());
    EXPECT_EQ(poll->game_number, 7);
}

TEST(SasGameMeters, ExtendedMetersRefuseWhatTheyCannotCarry) {
    // An entry wider than nine BCD bytes, written or read.
    auto answer = sas::create<sas::send_extended_meters_for_game_response_6F_t>(sas::default_connector);
    // Nine BCD bytes hold 18 digits, the widest value the frame table above uses; a width of 10 is
    // one too many even for the value 1.
    answer->meters = {{0x0005, 10, 1}};
    std::vector<uint8_t> out;
    EXPECT_EQ(error_text([&] { answer->pack(out); }), "BCD size X");
    auto read = sas::create<sas::send_extended_meters_for_game_response_6F_t>(sas::default_connector);
    // The width byte 0A asks for ten bytes, but only one follows. The error is about the width and
    // not about the missing bytes. The length 06 is correct for what is there: game number, code,
    // width and one byte.
    sas::unpack_buffer_t in{bytes(with_crc("01 6F 06 00 01 05 00 0A 00")), 0};
    EXPECT_EQ(error_text([&] { read->unpack(in); }), "BCD size X");

    // 256 codes are refused before any byte of the list is written.
    auto poll = sas::create<sas::send_extended_meters_for_game_6F_t>(sas::default_connector);
    poll->meter_ids.assign(256, 1);
    out.clear();
    EXPECT_EQ(error_text([&] { poll->pack(out); }), "pack vector size");
    // The address, command and game number are already out when the list is refused. The third
    // byte, the length, is still 0, so what a failed pack leaves behind is not a usable frame.
    EXPECT_EQ(hex(out), "00 6F 00 00 00");
    answer->meters.assign(256, {1, 0, 0});
    out.clear();
    EXPECT_EQ(error_text([&] { answer->pack(out); }), "pack vector size");

    // 255 items are the most a list holds; a body beyond 255 bytes cannot
    // state its length.
    poll->meter_ids.assign(255, 1);
    out.clear();
    // 255 codes pass the list limit but need 2 + 255 * 2 = 512 bytes, so the refusal now comes
    // from the length byte, with its own message.
    EXPECT_EQ(error_text([&] { poll->pack(out); }), "pack length");
    // 126 codes give 2 + 126 * 2 = 254, the largest body that fits; one more code would make 256.
    // In practice the length byte therefore limits a poll well before the list limit does.
    poll->meter_ids.assign(126, 1);
    out.clear();
    EXPECT_EQ(error_text([&] { poll->pack(out); }), "");
    EXPECT_EQ(out[2], 254);

    // A frame with a 256th item is refused when read; the visitor's own
    // bound cannot be met with a length byte, so the list's limit is tested
    // on the visitor directly.
    struct endless_reader_t : sas::data_serial_t {
        endless_reader_t() : data_serial_t(false) {}
        // Two bytes, the size of one code, are reported as left however many have been read. A
        // list that simply reads until the end would loop forever here.
        size_t left_size() override { return 2; }
        data_serial_t& bcd1(const char*, uint64_t&) override { return *this; }
        data_serial_t& bcd2(const char*, uint64_t&) override { return *this; }
        data_serial_t& bcd3(const char*, uint64_t&) override { return *this; }
        data_serial_t& bcd4(const char*, uint64_t&) override { return *this; }
        data_serial_t& bcd5(const char*, uint64_t&) override { return *this; }
        data_serial_t& bcd6(const char*, uint64_t&) override { return *this; }
        data_serial_t& bcd7(const char*, uint64_t&) override { return *this; }
        data_serial_t& bcd8(const char*, uint64_t&) override { return *this; }
        data_serial_t& bcd9(const char*, uint64_t&) override { return *this; }
        data_serial_t& bcd_n(const char*, uint64_t&, int, int) override { return *this; }
        data_serial_t& bin8(const char*, uint64_t&) override { return *this; }
        data_serial_t& bin16(const char*, uint64_t&) override { return *this; }
        data_serial_t& bin24(const char*, uint64_t&) override { return *this; }
        data_serial_t& bin32(const char*, uint64_t&) override { return *this; }
        data_serial_t& ascii(const char*, std::string&, int, int) override { return *this; }
        data_serial_t& ascii_n(const char*, std::string&, int, int) override { return *this; }
    };
    endless_reader_t endless;
    auto filled = sas::create<sas::send_extended_meters_for_game_6F_t>(sas::default_connector);
    EXPECT_EQ(error_text([&] { filled->serialize(endless); }), "unpack vector size");
    // The 255 items read before the refusal stay in the message. A caller that catches the error
    // finds a filled list, not an empty one.
    EXPECT_EQ(filled->meter_ids.size(), 255u);
}

TEST(SasGameMeterHandlers, GameMetersOfThePollsGame) {
    sas_test::recording_connector_t connector;
    connector.meters = {{0x0000, 10}, {0x0005, 50}, {0x1051, 12345}};
    auto poll = sas::create<sas::send_game_n_meters_52_t>(connector);
    poll->game_number = 7;
    auto answer = sas::create<sas::send_game_n_meters_response_52_t>(connector);
    // The answer takes its game number from the poll, so without a poll it cannot tell whose
    // meters to read.
    EXPECT_EQ(error_text([&] { answer->read_connector(); }), "query = null");
    answer->query = poll.get();
    answer->read_connector();
    EXPECT_EQ(answer->game_number, 7);
    EXPECT_EQ(answer->total_coin_in, 10u);
    EXPECT_EQ(answer->games_played, 50u);
    // Writing goes by the answer's own game number: after this change the calls carry game 8
    // although the poll still says 7. Meters 1 and 2 were not set in the recorder and were read as
    // 0, so 0 is written for them.
    answer->game_number = 8;
    answer->write_connector();
    EXPECT_EQ(connector.calls, (Calls{"read_meter 0 7 4", "read_meter 1 7 4", "read_meter 2 7 4", "read_meter 5 7 4",
                                      "write_meter 0 8 10 4", "write_meter 1 8 0 4", "write_meter 2 8 0 4",
                                      "write_meter 5 8 50 4"}));
    // The first meter that fails ends the answer.
    connector.calls.clear();
    // Meter 0 is read, meter 1 fails, and meters 2 and 5 are not asked for. The extended meters in
    // the next test carry on after a failure instead.
    connector.failing = {0x0001};
    EXPECT_EQ(error_text([&] { answer->read_connector(); }), "meter failed");
    EXPECT_EQ(connector.calls, (Calls{"read_meter 0 7 4", "read_meter 1 7 4"}));
    answer->connector = nullptr;
    EXPECT_EQ(error_text([&] { answer->read_connector(); }), "data = null");
    EXPECT_EQ(error_text([&] { answer->write_connector(); }), "data = null");

    // 51: the machine's meter 1051 with its dictionary width, four digits kept.
    connector.calls.clear();
    auto games = sas::create<sas::sas_data_response_51_t>(connector);
    games->read_connector();
    // 0x1051 is 4177 in decimal. Its value 12345 is cut to four digits, and the cut 2345 is what
    // the write below stores.
    EXPECT_EQ(games->values[0], 2345u);
    games->write_connector();
    EXPECT_EQ(connector.calls, (Calls{"read_meter 4177 0 2", "write_meter 4177 0 2345 2"}));
}

TEST(SasGameMeterHandlers, ExtendedMetersAnswerEveryCodeAsked) {
    sized_connector_t connector;
    connector.meters = {{0x0005, 250}, {0x000D, 123456789}};
    connector.failing = {0x0099};
    auto poll = sas::create<sas::send_extended_meters_for_game_AF_t>(connector);
    poll->game_number = 3;
    // The list has a failing code in the middle and 0x0005 twice. The answer must keep the order
    // and the duplicate, so that its entries match the codes asked one for one.
    poll->meter_ids = {0x0005, 0x0099, 0x000D, 0x0005};
    auto answer = sas::create<sas::send_extended_meters_for_game_response_6F_t>(connector);
    EXPECT_EQ(error_text([&] { answer->read_connector(); }), "query = null");
    // The AF poll is a 6F poll under another code.
    answer->query = poll.get();
    // This leftover entry must be gone after the read: the answer rebuilds its list and does not
    // add to it.
    answer->meters = {{0x0001, 4, 1}};
    answer->read_connector();
    EXPECT_EQ(answer->game_number, 3);
    // The failed meter 0x0099 becomes an entry with width 0 and value 0, the same form as an
    // absent meter on the wire, and the two codes after it are still read.
    EXPECT_EQ(answer->meters, (std::vector<sas::extended_meter_t>{
                                  {0x0005, 4, 250}, {0x0099, 0, 0}, {0x000D, 5, 123456789}, {0x0005, 4, 250}}));
    // Each read starts with width 0: the connector tells the width.
    EXPECT_EQ(connector.calls, (Calls{"read_meter 5 3 0", "read_meter 153 3 0", "read_meter 13 3 0",
                                      "read_meter 5 3 0"}));
    connector.calls.clear();
    // Writing passes on each entry with its own width. The absent one is written too, as value 0
    // with width 0, so a connector must be ready for that width.
    answer->write_connector();
    EXPECT_EQ(connector.calls, (Calls{"write_meter 5 3 250 4", "write_meter 153 3 0 0", "write_meter 13 3 123456789 5",
                                      "write_meter 5 3 250 4"}));

    // Without a connector every code is answered as absent, and nothing fails.
    answer->connector = nullptr;
    answer->read_connector();
    EXPECT_EQ(answer->meters, (std::vector<sas::extended_meter_t>{
                                  {0x0005, 0, 0}, {0x0099, 0, 0}, {0x000D, 0, 0}, {0x0005, 0, 0}}));
    // Reading copes without a connector, but writing does not: a store that went nowhere must not
    // look like a success.
    EXPECT_EQ(error_text([&] { answer->write_connector(); }), "data = null");
    // The program's own connector gives no meter either.
    answer->connector = &sas::default_connector;
    answer->read_connector();
    // The second part of an entry is its width. Index 2 is 0x000D, which had width 5 under the
    // earlier connector, so 0 shows that the list was built anew.
    EXPECT_EQ(std::get<1>(answer->meters[2]), 0);
    EXPECT_EQ(error_text([&] { answer->write_connector(); }), sas::error_not_implemented().what());
}

}  // namespace
