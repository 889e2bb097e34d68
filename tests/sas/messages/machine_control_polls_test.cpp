// The machine control polls: their frames, and the one order each
// acknowledgement hands to the machine (its poll needed only where the order
// has data).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sas/codec/data_connector.h"
#include "sas/codec/errors.h"
#include "sas/messages/machine_control_polls.h"
#include "tests/sas/messages/frame_cases.h"
#include "tests/sas/messages/message_probe.h"

namespace {

using sas_test::error_text;
using sas_test::make;
using sas_test::with_crc;
using Calls = std::vector<std::string>;

// Adds the one order that takes arguments of its own, enable_game, to the recorder. The other
// orders reach execute_command of the base, and both write to the same calls list, so a test sees
// them in one sequence.
struct control_connector_t : sas_test::recording_connector_t {
    void enable_game(uint16_t game, bool enable) override {
        calls.push_back("enable_game " + std::to_string(game) + " " + (enable ? "on" : "off"));
    }
};

// A game number of five digits would name another game: refused, never cut.
TEST(SasMachineControl, WiderGameNumberIsRefused) {
    // The second argument of make chooses the side: false builds the poll, true its
    // acknowledgement.
    const auto poll = make(0x09, false);
    poll->address = 1;
    dynamic_cast<sas::enable_game_09_t&>(*poll).game_number = 12345;
    // packed yields either the frame as hex text or the text of the error, so one comparison
    // serves both outcomes.
    EXPECT_EQ(sas_test::packed(*poll), "parameter 'game_number' write BCD, 12345 has more than 4 digits");
    dynamic_cast<sas::enable_game_09_t&>(*poll).game_number = 9999;
    // Eleven characters are the first four bytes: address, code and the two BCD bytes of the game
    // number. The enable byte and the CRC are left out of the comparison. 9999 is the largest
    // number that two BCD bytes hold.
    EXPECT_EQ(sas_test::packed(*poll).substr(0, 11), "01 09 99 99");
}

TEST(SasMachineControl, FramesAsQuoted) {
    // The columns are the name, the code, whether it is the answer, a function that fills the
    // message, and the expected bytes. Not const, because the loop below appends the orders
    // without data. An acknowledgement is the bare address without CRC, and a refusal is the
    // address with its top bit set: 1 becomes 81.
    std::vector<sas_test::frame_case_t> vectors = {
        {"01 poll", 0x01, false, [](auto&) {}, "01 01 51 08"},
        {"02 poll", 0x02, false, [](auto&) {}, "01 02 CA 3A"},
        {"09 poll, game 1 on", 0x09, false,
         [](auto& m) {
             // A cast to a reference throws std::bad_cast if the factory built another type, so a
             // wrong table entry fails the test instead of filling the wrong object.
             auto& p = dynamic_cast<sas::enable_game_09_t&>(m);
             p.game_number = 1;
             p.enable = 1;
         },
         "01 09 00 01 01 76 FA"},
        {"0E poll, on", 0x0E, false, [](auto& m) { dynamic_cast<sas::enable_real_time_events_0E_t&>(m).f_enable = 1; },
         "01 0E 01 45 D1"},
        {"0E acknowledgement", 0x0E, true, [](auto&) {}, "01"},
        {"09 refusal", 0x09, true,
         [](auto& m) { dynamic_cast<sas::sas_data_responce_ack_nack_t&>(m).ack = sas::ack_state_t::nack; }, "81"},
    };
    // Every order without data: address, code, CRC; acknowledged by the
    // poll's address.
    for (const uint8_t code : {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x0A, 0x0B}) {
        // For code 03 the body is "01 03", and with_crc completes it. The pointer from c_str
        // belongs to a temporary string that lasts until the end of this statement.
        vectors.push_back({"order", code, false, [](auto&) {}, with_crc(sas_test::hex({0x01, code}).c_str())});
        vectors.push_back({"order acknowledged", code, true, [](auto&) {}, "01"});
    }
    sas_test::check_frame_cases(vectors);
}

TEST(SasMachineControl, EachAcknowledgementHandsItsOrderOver) {
    struct Case {
        const char* what;
        uint8_t code;
        std::function<void(sas::sas_data_pool_t&)> poll;  // null: no poll paired
        Calls calls;
    };
    // The returned function must capture by value: number and enable are parameters and are gone
    // once game returns, long before the case runs.
    const auto game = [](uint16_t number, uint8_t enable) {
        return [=](sas::sas_data_pool_t& p) {
            auto& poll = dynamic_cast<sas::enable_game_09_t&>(p);
            poll.game_number = number;
            poll.enable = enable;
        };
    };
    const auto events = [](uint8_t on) {
        return [=](sas::sas_data_pool_t& p) { dynamic_cast<sas::enable_real_time_events_0E_t&>(p).f_enable = on; };
    };
    // An order without data passes its own code as the action, logged in decimal, so 0x0A appears
    // as 10. For 0E the code moves up one byte and the flag fills the low one: 14 * 256 = 3584,
    // plus 1 for any non-zero flag. That is why a flag of 2 gives 3585 and not 3586.
    const std::vector<Case> cases = {
        {"lock out play", 0x01, nullptr, {"execute_command 1"}},
        {"enable play", 0x02, nullptr, {"execute_command 2"}},
        {"sound off", 0x03, nullptr, {"execute_command 3"}},
        {"sound on", 0x04, nullptr, {"execute_command 4"}},
        {"game sounds off", 0x05, nullptr, {"execute_command 5"}},
        {"bill acceptor on", 0x06, nullptr, {"execute_command 6"}},
        {"bill acceptor off", 0x07, nullptr, {"execute_command 7"}},
        {"enter maintenance", 0x0A, nullptr, {"execute_command 10"}},
        {"exit maintenance", 0x0B, nullptr, {"execute_command 11"}},
        {"game on", 0x09, game(12, 1), {"enable_game 12 on"}},
        {"any non-zero enables", 0x09, game(3, 7), {"enable_game 3 on"}},
        {"game off", 0x09, game(3, 0), {"enable_game 3 off"}},
        {"events off", 0x0E, events(0), {"execute_command 3584"}},   // 0x0E00
        {"events on", 0x0E, events(1), {"execute_command 3585"}},    // 0x0E01
        {"events on from 2", 0x0E, events(2), {"execute_command 3585"}},
    };
    for (const Case& c : cases) {
        // A new connector for each case, so calls holds what this one acknowledgement asked for.
        control_connector_t connector;
        const auto& entry = sas::get_command_table()[c.code];
        const auto poll = entry.poll_factory(connector);
        const auto answer = entry.response_factory(connector);
        // Where no filling function is given, the answer's query stays unset although a poll was
        // built. Those cases thereby show that the order goes through without it.
        if (c.poll) {
            c.poll(dynamic_cast<sas::sas_data_pool_t&>(*poll));
            // query is a plain pointer into the object that poll owns, so poll has to stay alive
            // until write_connector has run.
            dynamic_cast<sas::sas_data_response_t&>(*answer).query = dynamic_cast<sas::sas_data_pool_t*>(poll.get());
        }
        EXPECT_EQ(error_text([&] { answer->write_connector(); }), "") << c.what;
        EXPECT_EQ(connector.calls, c.calls) << c.what;
    }
}

// Walks through the preconditions in the order the handler tests them: first no poll, then a poll
// of the wrong code, then the right poll with no connector. Each step mends one thing and expects
// the next complaint.
TEST(SasMachineControl, AnOrderWithDataNeedsItsOwnPollFirst) {
    control_connector_t connector;
    for (const uint8_t code : {0x09, 0x0E}) {
        auto answer = make(code, true);
        // The poll is tested before the connector, so a missing connector
        // still reports the missing poll.
        answer->connector = nullptr;
        EXPECT_EQ(error_text([&] { answer->write_connector(); }), "query = null") << int(code);
        // A poll of the other code is no poll of this one.
        const auto other = make(code == 0x09 ? 0x0E : 0x09, false);
        // The wrong poll is a live, valid object, yet the error is the same as for none at all. A
        // caller cannot tell the two cases apart by the text.
        dynamic_cast<sas::sas_data_response_t&>(*answer).query = dynamic_cast<sas::sas_data_pool_t*>(other.get());
        // With a working connector in place, the poll is the one thing left to complain about.
        answer->connector = &connector;
        EXPECT_EQ(error_text([&] { answer->write_connector(); }), "query = null") << int(code);
        const auto own = make(code, false);
        // The pairing is right now, so the error moves on to the connector, which is taken away
        // again in the next line.
        dynamic_cast<sas::sas_data_response_t&>(*answer).query = dynamic_cast<sas::sas_data_pool_t*>(own.get());
        answer->connector = nullptr;
        EXPECT_EQ(error_text([&] { answer->write_connector(); }), "data = null") << int(code);
    }
    // The connector was attached while the wrong poll was paired. An empty list shows that the
    // refusal came before any order reached the machine.
    EXPECT_TRUE(connector.calls.empty());

    // An order without data needs no poll, only a connector.
    auto lock = sas::create<sas::sas_data_pool_enable_response_01_t>(connector);
    lock->write_connector();
    EXPECT_EQ(connector.calls, Calls{"execute_command 1"});
    lock->connector = nullptr;
    EXPECT_EQ(error_text([&] { lock->write_connector(); }), "data = null");
}

// Reading is a silent no-op for the orders without data, even with a null connector, whereas for
// 09 and 0E it raises an error.
TEST(SasMachineControl, OnlyTheOrdersWithoutDataReadNothing) {
    control_connector_t connector;
    for (const uint8_t code : {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x0A, 0x0B}) {
        auto answer = sas::get_command_table()[code].response_factory(connector);
        EXPECT_EQ(error_text([&] { answer->read_connector(); }), "") << int(code);
        answer->connector = nullptr;
        EXPECT_EQ(error_text([&] { answer->read_connector(); }), "") << int(code);
    }
    EXPECT_TRUE(connector.calls.empty());
    // The expected text is taken from the exception itself, so rewording its message does not
    // break this test.
    const std::string not_implemented = sas::error_not_implemented().what();
    for (const uint8_t code : {0x09, 0x0E})
        EXPECT_EQ(error_text([&] { make(code, true)->read_connector(); }), not_implemented) << int(code);
    // The program's own connector serves no order.
    auto on = make(0x0E, true);
    // 0E needs its poll paired first; otherwise the handler would stop at "query = null" and never
    // reach the connector that is being tested. 03 needs no such preparation.
    auto poll = make(0x0E, false);
    dynamic_cast<sas::sas_data_response_t&>(*on).query = dynamic_cast<sas::sas_data_pool_t*>(poll.get());
    EXPECT_EQ(error_text([&] { on->write_connector(); }), not_implemented);
    EXPECT_EQ(error_text([&] { make(0x03, true)->write_connector(); }), not_implemented);
}

}  // namespace
