// The legacy bonus and tournament long polls 8A-8C, 90 and 95-9A: their
// frames and what their handlers ask of the connector.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sas/codec/errors.h"
#include "sas/messages/bonus_tournament_polls.h"
#include "tests/sas/messages/frame_cases.h"
#include "tests/sas/messages/whole_message_recorder.h"

namespace {

using namespace sas_test;

// Checks the bonus and tournament messages as bytes, as named fields and as calls on a recording
// connector. Frame cases pair a function that fills a message with the frame expected from it;
// this helper fills the answers that hold a game number and a row of meters, and must not be given
// more values than the answer has meters. The handler tests tell two kinds of answer apart: those
// that hand themselves to the connector, and acknowledgements that hand over the poll they reply
// to. An acknowledgement therefore needs both a poll of its own code and a connector before it can
// write.
template <class Answer>
void fill_meters(sas::sas_data_t& m, uint16_t game, std::vector<uint32_t> meters) {
    auto& r = dynamic_cast<Answer&>(m);
    r.game_number = game;
    for (size_t i = 0; i < meters.size(); ++i)
        r.meters[i] = meters[i];
}

TEST(SasBonusTournamentFrames, PackAndUnpackAsQuoted) {
    // An acknowledgement is the address alone, with no code or CRC. A refusal sets the top bit of
    // that byte: 0x01 becomes 0x81.
    const std::vector<frame_case_t> cases = {
        {"8A poll", 0x8A, false,
         [](auto& m) {
             auto& p = dynamic_cast<sas::init_legacy_bonus_pay_8A_t&>(m);
             p.bonus_amount = 1500;
             p.tax_status = 1;
         },
         with_crc("01 8A 00 00 15 00 01")},
        {"8A acknowledgement", 0x8A, true, [](auto&) {}, "01"},
        {"8B poll", 0x8B, false,
         [](auto& m) {
             auto& p = dynamic_cast<sas::init_multiplied_jackpot_mode_8B_t&>(m);
             p.minimum_win = 100;
             // The largest value that eight decimal digits can hold, filling its four bytes with
             // 99.
             p.maximum_win = 99999999;
             p.multiplier_tax_status = 2;
             p.enable = 1;
             // Goes out as the plain byte FF, which no pair of decimal digits could produce.
             p.wager_type = 0xFF;
         },
         with_crc("01 8B 00 00 01 00 99 99 99 99 02 01 FF")},
        {"8B refusal", 0x8B, true,
         [](auto& m) { dynamic_cast<sas::sas_data_responce_ack_nack_t&>(m).ack = sas::ack_state_t::nack; }, "81"},
        {"8C poll", 0x8C, false,
         [](auto& m) {
             auto& p = dynamic_cast<sas::enter_tournament_mode_8C_t&>(m);
             p.game_number = 3;
             // Four decimal digits, 12 30 on the wire; credits take eight digits and pulses four.
             p.time = 1230;
             p.credits = 5000;
             p.pulses = 1;
         },
         with_crc("01 8C 00 03 12 30 00 00 50 00 01")},
        {"8C acknowledgement", 0x8C, true, [](auto&) {}, "01"},
        {"90 poll", 0x90, false, [](auto&) {}, "01 90"},
        {"90 answer", 0x90, true,
         [](auto& m) {
             auto& r = dynamic_cast<sas::legacy_bonus_win_response_90_t&>(m);
             // The multiplier is a binary byte, 10 giving 0A, while the two amounts around the tax
             // status are decimal digits: 900 gives 00 00 09 00.
             r.multiplier = 10;
             r.multiplied_win = 12345678;
             r.tax_status = 2;
             r.bonus = 900;
         },
         with_crc("01 90 0A 12 34 56 78 02 00 00 09 00")},
        {"95 poll", 0x95, false, [](auto& m) { dynamic_cast<sas::sas_data_pool_M_game_t&>(m).game_number = 1; },
         with_crc("01 95 00 01")},
        {"95 answer", 0x95, true,
         [](auto& m) { fill_meters<sas::send_tournament_games_played_response_95_t>(m, 1, {5}); },
         with_crc("01 95 00 01 00 00 00 05")},
        {"96 answer", 0x96, true,
         [](auto& m) { fill_meters<sas::send_tournament_games_won_response_96_t>(m, 2, {2}); },
         with_crc("01 96 00 02 00 00 00 02")},
        {"97 answer", 0x97, true,
         [](auto& m) { fill_meters<sas::send_tournament_credits_wagered_response_97_t>(m, 9999, {100}); },
         with_crc("01 97 99 99 00 00 01 00")},
        {"98 answer", 0x98, true,
         [](auto& m) { fill_meters<sas::send_tournament_credits_won_response_98_t>(m, 1, {80}); },
         with_crc("01 98 00 01 00 00 00 80")},
        {"99 poll", 0x99, false, [](auto& m) { dynamic_cast<sas::sas_data_pool_M_game_t&>(m).game_number = 1; },
         with_crc("01 99 00 01")},
        {"99 answer, meters of 95 to 98 in order", 0x99, true,
         [](auto& m) { fill_meters<sas::send_tournament_meters_response_99_t>(m, 1, {5, 2, 100, 80}); },
         with_crc("01 99 00 01 00 00 00 05 00 00 00 02 00 00 01 00 00 00 00 80")},
        {"9A poll", 0x9A, false, [](auto& m) { dynamic_cast<sas::sas_data_pool_M_game_t&>(m).game_number = 12; },
         with_crc("01 9A 00 12")},
        {"9A answer", 0x9A, true,
         [](auto& m) { fill_meters<sas::send_legacy_bonus_meters_response_9A_t>(m, 12, {1, 22, 333}); },
         with_crc("01 9A 00 12 00 00 00 01 00 00 00 22 00 00 03 33")},
    };
    for (const frame_case_t& c : cases)
        check_frame_case(c);
}

// Runs serialize with a visitor that collects field names, which pins both the names and their
// order. 95 and 98 use the same name for their one meter; 99 holds four meters and needs four
// distinct names.
TEST(SasBonusTournamentFrames, MetersCarryTheirNames) {
    struct Case {
        uint8_t code;
        std::vector<std::string> fields;
    };
    const std::vector<Case> cases = {
        {0x95, {"game_number", "game_count"}},
        {0x98, {"game_number", "game_count"}},
        {0x99, {"game_number", "game_count", "game_count_1", "game_credits", "game_credits_sas"}},
        {0x9A, {"game_number", "deductible", "non_deductible", "wager_match"}},
        {0x90, {"multiplier", "multiplied_win", "tax_status", "bonus"}},
        {0x8C, {"game_number", "time", "credits", "pulses"}},
    };
    for (const Case& c : cases) {
        // The filler gathers names as it goes, so each message needs its own.
        field_filler_t filler;
        // 8C is the one code here whose poll carries the fields, so it alone is built as a poll.
        make(c.code, c.code != 0x8C)->serialize(filler);
        EXPECT_EQ(filler.fields, c.fields) << int(c.code);
    }
}

TEST(SasBonusTournamentHandlers, AnswersHandThemselvesToTheConnector) {
    for (const uint8_t code : {0x90, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A})
        check_hands_itself_over(code);
    whole_message_recorder_t connector;
    const auto answer = make(0x97, true, connector);
    answer->read_connector();
    // After loading, the meter holds 0x97, the code itself, which shows that a value set by the
    // connector can be read back through the accessor.
    EXPECT_EQ(as<sas::send_tournament_credits_wagered_response_97_t>(answer).game_count(), 0x97u);
}

// Takes each acknowledgement through no poll, its own poll, no connector and finally a poll of
// another code. Only the second may reach the connector.
TEST(SasBonusTournamentHandlers, AcknowledgementsApplyTheirPoll) {
    for (const uint8_t code : {0x8A, 0x8B, 0x8C}) {
        whole_message_recorder_t connector;
        const auto poll = make(code, false);
        const auto ack = make(code, true, connector);
        EXPECT_EQ(error_text([&] { ack->write_connector(); }), "query = null") << int(code);
        // The acknowledgement keeps a plain pointer and does not own the poll, so the poll has to
        // outlive it; here both last for one turn of the loop.
        as<sas::sas_data_response_t>(ack).query = &as<sas::sas_data_pool_t>(poll);
        ack->write_connector();
        char name[4];
        std::snprintf(name, sizeof name, "%02X", code);
        // Exactly one entry: the attempt without a poll, made just before, must have left nothing
        // in the log.
        EXPECT_EQ(connector.calls, (std::vector<std::string>{std::string("write ") + name}));
        // Compares addresses, so the connector must have received the poll object itself and not a
        // copy.
        EXPECT_EQ(connector.last, poll.get());
        ack->connector = nullptr;
        EXPECT_EQ(error_text([&] { ack->write_connector(); }), "data = null") << int(code);
        const auto other = make(code == 0x8A ? 0x8B : 0x8A, false);
        as<sas::sas_data_response_t>(ack).query = &as<sas::sas_data_pool_t>(other);
        // The connector is still null here, yet the error names the query. So a poll of another
        // code counts as none, and the poll is checked before the connector.
        EXPECT_EQ(error_text([&] { ack->write_connector(); }), "query = null") << int(code);
    }
}

TEST(SasBonusTournamentHandlers, OnlyTheBonusPayAcknowledgementHasNothingToLoad) {
    const auto bonus = make(0x8A, true);
    bonus->connector = nullptr;
    // An empty text means nothing was thrown. Loading the 8A acknowledgement must work even with a
    // null connector, so it may not touch it.
    EXPECT_EQ(error_text([&] { bonus->read_connector(); }), "");
    EXPECT_THROW(make(0x8B, true)->read_connector(), sas::error_not_implemented);
    EXPECT_THROW(make(0x8C, true)->read_connector(), sas::error_not_implemented);
    // These answers do need a connector: loading without one of the test's own raises
    // not-implemented, and writing with a null one raises the null error.
    for (const uint8_t code : {0x90, 0x95, 0x99, 0x9A}) {
        const auto answer = make(code, true);
        EXPECT_THROW(answer->read_connector(), sas::error_not_implemented) << int(code);
        answer->connector = nullptr;
        EXPECT_EQ(error_text([&] { answer->write_connector(); }), "data = null") << int(code);
    }
}

}  // namespace
