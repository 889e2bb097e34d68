// The game identity messages as they travel: the space-filled fixed texts
// of 1F and 53, the authentication fields that action and status call for,
// the enabled-games list at its limit, and the handlers, among them the
// bare signature values of 21 and the selected-game meter of 55.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sas/messages/game_identity_polls.h"
#include "tests/sas/messages/frame_cases.h"
#include "tests/sas/messages/whole_message_recorder.h"

namespace {

using sas_test::error_text;
using sas_test::packed;
using sas_test::unpack_error;
using sas_test::unpacked;
using sas_test::with_crc;
using Calls = std::vector<std::string>;

// Both answers are packed untouched. The texts go out as spaces (20), five before the numeric
// fields and ten after, while the numeric fields go out as zero bytes, so a missing text never
// shortens the frame.
TEST(SasGameIdentityFrames, FreshIdentitiesPackAsSpaces) {
    auto machine = sas::create<sas::game_id_info_1F_t>(sas::default_connector);
    machine->address = 1;
    EXPECT_EQ(packed(*machine), with_crc("01 1F 20 20 20 20 20 00 00 00 00 00 20 20 20 20 20 20 20 20 20 20"));
    auto game = sas::create<sas::send_game_n_configuration_response_53_t>(sas::default_connector);
    game->address = 1;
    EXPECT_EQ(packed(*game), with_crc("01 53 00 00 20 20 20 20 20 00 00 00 00 00 20 20 20 20 20 20 20 20 20 20"));
    // The table's length counts the whole frame: 2 bytes of address and command, 20 of identity
    // and 2 of CRC make 24. The 53 answer adds a two-byte game number and comes to 26.
    EXPECT_EQ(sas::get_command_table()[0x1F].response_length, 24);
    EXPECT_EQ(sas::get_command_table()[0x53].response_length, 26);
}

TEST(SasGameIdentityFrames, IdentityTextsHaveTheirExactWidths) {
    auto machine = sas::create<sas::game_id_info_1F_t>(sas::default_connector);
    machine->address = 1;
    // The initialiser follows the wire order. In the frame below, 0x0102 appears as 02 01, low
    // byte first, between the three single-byte fields and the paytable text.
    machine->identity = {"AT", "ABC", 0x01, 5, 2, 0x0102, "PT1234", "9250"};
    const std::string frame = with_crc("01 1F 41 54 41 42 43 01 05 02 02 01 50 54 31 32 33 34 39 32 35 30");
    EXPECT_EQ(packed(*machine), frame);
    const auto read = unpacked<sas::game_id_info_1F_t>(frame);
    EXPECT_EQ(read->identity.paytable_id, "PT1234");
    EXPECT_EQ(read->identity.game_options, 0x0102);
    machine->identity.paytable_id = "PT123";
    // A short text is refused rather than padded, so only an empty one turns into spaces. The
    // message gives the parameter's wire name, then the wanted length and the given one.
    EXPECT_EQ(packed(*machine), "parameter 'paytable_ID' write ascii, min length 6<>5");
    machine->identity.paytable_id = "PT12345";
    // One character too many fails with another message, which names no parameter. Code that looks
    // for the parameter name in the error finds it only for short texts.
    EXPECT_EQ(packed(*machine), "write ascii, length");

    auto game = sas::create<sas::send_game_n_configuration_response_53_t>(sas::default_connector);
    game->address = 1;
    game->game_number = 12;
    game->identity = {"AT", "ABC", 0x01, 5, 2, 0x0102, "PT1234", "9250"};
    // The game number comes before the identity as two BCD bytes, so 12 travels as 00 12 and not
    // as 00 0C. The 20 identity bytes after it match those of the 1F answer.
    const std::string game_frame = with_crc("01 53 00 12 41 54 41 42 43 01 05 02 02 01 50 54 31 32 33 34 39 32 35 30");
    EXPECT_EQ(packed(*game), game_frame);
    EXPECT_EQ(unpacked<sas::send_game_n_configuration_response_53_t>(game_frame)->game_number, 12);
    game->identity.base_percentage = "925";
    EXPECT_EQ(packed(*game), "parameter 'base_percent' write ascii, min length 4<>3");

    auto poll = sas::create<sas::send_game_n_configuration_53_t>(sas::default_connector);
    poll->address = 1;
    // 1234 uses all four BCD digits, which shows the byte order: the high pair 12 goes first,
    // unlike the binary fields, which send their low byte first.
    poll->game_number = 1234;
    EXPECT_EQ(packed(*poll), with_crc("01 53 12 34"));
}

TEST(SasGameIdentityFrames, VersionAndSerialNumber) {
    auto answer = sas::create<sas::sas_version_serial_response_54_t>(sas::default_connector);
    answer->address = 1;
    // The version has no space filling as the identity texts have: left empty, it is an error. The
    // serial number may stay empty, and the next frame then has a length byte of 03 for the
    // version alone.
    EXPECT_EQ(packed(*answer), "parameter 'sas_version' write ascii, min length 3<>0");
    answer->sas_version = "602";
    EXPECT_EQ(packed(*answer), with_crc("01 54 03 36 30 32"));
    answer->machine_serial_number = std::string(40, 'S');
    const std::string full = packed(*answer);
    // Each packed byte prints as two digits and a space, so the characters at 6 and 7 are the
    // third byte, the length. Three version characters and 40 serial characters make 43, or 2B.
    EXPECT_EQ(full.substr(6, 2), "2B");
    EXPECT_EQ(unpacked<sas::sas_version_serial_response_54_t>(full)->machine_serial_number,
              answer->machine_serial_number);
    answer->machine_serial_number.push_back('S');
    EXPECT_EQ(packed(*answer), "write ascii, length");
    // A serial number of 41 characters gives 3 + 41 = 44, or 2C. The length byte is therefore
    // correct, and the refusal comes from the limit on the text, which holds when reading as well
    // as when writing.
    std::string long_frame = "01 54 2C 36 30 32";
    for (int i = 0; i < 41; ++i)
        long_frame += " 53";
    EXPECT_EQ(unpack_error<sas::sas_version_serial_response_54_t>(with_crc(long_frame)), "read ascii, max length 2");
}

TEST(SasGameIdentityFrames, EnabledGamesUpTo127) {
    auto answer = sas::create<sas::enabled_games_response_56_t>(sas::default_connector);
    answer->address = 1;
    // The list is still empty here, yet the count of 3 is packed. The length byte 01 covers the
    // count alone.
    answer->number_of_games = 3;
    EXPECT_EQ(packed(*answer), with_crc("01 56 01 03"));
    answer->enabled_games = {1, 20, 9999};
    // The length 07 is one count byte plus three game numbers of two BCD bytes each. 9999 is the
    // largest number that fits such a pair.
    const std::string frame = with_crc("01 56 07 03 00 01 00 20 99 99");
    EXPECT_EQ(packed(*answer), frame);
    EXPECT_EQ(unpacked<sas::enabled_games_response_56_t>(frame)->enabled_games, answer->enabled_games);
    // The count is carried as it is, not checked against the list.
    answer->number_of_games = 200;
    answer->enabled_games.assign(127, 7);
    const std::string full = packed(*answer);
    // One count byte and 127 games of two bytes make 255, or FF, the most a length byte can state.
    // This is where the limit of 127 meets the frame format.
    EXPECT_EQ(full.substr(6, 2), "FF");
    const auto read = unpacked<sas::enabled_games_response_56_t>(full);
    EXPECT_EQ(read->number_of_games, 200);
    EXPECT_EQ(read->enabled_games.size(), 127u);
    answer->enabled_games.push_back(7);
    EXPECT_EQ(packed(*answer), "pack vector size");
    // 257 is 0x101, so only its low byte 01 stands in the length position. The error expected
    // below is that of the list limit, raised at the 128th game.
    std::string too_many = "01 56 01 C8";  // 257 bytes of data: the length byte cannot say it
    for (int i = 0; i < 128; ++i)
        too_many += " 00 07";
    EXPECT_EQ(unpack_error<sas::enabled_games_response_56_t>(with_crc(too_many)), "unpack vector size");
}

TEST(SasGameIdentityFrames, AuthenticationCarriesWhatItsActionCallsFor) {
    struct Case {
        uint8_t action;
        const char* body;  // after address, command and length byte
    };
    // The action decides how much follows it. Action 1 adds the addressing mode and the name with
    // its length byte; action 2 further adds the method as four bytes, low byte first, then seed
    // and offset, each with its own length byte. Actions 0 and 3 stand alone.
    const std::vector<Case> cases = {
        {0, "00"},
        {1, "01 02 03 41 42 43"},
        {2, "02 02 03 41 42 43 04 00 00 00 02 53 31 01 4F"},
        {3, "03"},
    };
    // The poll gets every field in each case, so a field absent from the frame was left out
    // because of the action and not because it was empty.
    for (const Case& c : cases) {
        auto poll = sas::create<sas::send_authentication_info_6E_t>(sas::default_connector);
        poll->address = 1;
        poll->action = c.action;
        poll->addressing_mode = 2;
        poll->component_index_name = "ABC";
        poll->method = 4;
        poll->seed = "S1";
        poll->offset = "O";
        const size_t length = sas_test::bytes(c.body).size();
        char head[16];
        std::snprintf(head, sizeof head, "01 6E %02zX ", length);
        const std::string frame = with_crc(head + std::string(c.body));
        EXPECT_EQ(packed(*poll), frame) << int(c.action);
        const auto read = unpacked<sas::send_authentication_info_6E_t>(frame);
        // Packing the message just read must give the same frame again. This covers the fields
        // that are not compared one by one, such as the method and the offset.
        EXPECT_EQ(packed(*read), frame) << int(c.action);
        EXPECT_EQ(read->component_index_name, c.action == 1 || c.action == 2 ? "ABC" : "") << int(c.action);
        EXPECT_EQ(read->seed, c.action == 2 ? "S1" : "") << int(c.action);
    }
    auto unnamed = sas::create<sas::send_authentication_info_6E_t>(sas::default_connector);
    unnamed->action = 1;
    // Once the action calls for a name, at least one character is required. Under actions 0 and 3
    // the name is not packed, so it is not tested.
    EXPECT_EQ(packed(*unnamed), "parameter 'component_index_name' write ascii, min length 1<>0");
}

TEST(SasGameIdentityFrames, AuthenticationAnswerCarriesWhatItsStatusCallsFor) {
    struct Case {
        uint8_t status;
        const char* body;
    };
    // The component list CRC, low byte first, and the status are in each body. Status 01 adds
    // name, size and the available methods in four bytes; 40 and 41 add the method in four bytes
    // and the data with its length byte. 00 and 42 add nothing.
    const std::vector<Case> cases = {
        {0x00, "34 12 00"},
        {0x01, "34 12 01 01 4E 02 31 30 07 00 00 00"},
        {0x40, "34 12 40 02 00 00 00 02 AA BB"},
        {0x41, "34 12 41 02 00 00 00 02 AA BB"},
        {0x42, "34 12 42"},
    };
    for (const Case& c : cases) {
        auto answer = sas::create<sas::send_authentication_info_response_6E_t>(sas::default_connector);
        answer->address = 1;
        answer->component_list_crc = 0x1234;
        answer->status = c.status;
        answer->name = "N";
        answer->size = "10";
        answer->available_methods = 7;
        answer->method = 2;
        answer->authentication_data = "\xAA\xBB";
        const size_t length = sas_test::bytes(c.body).size();
        char head[16];
        std::snprintf(head, sizeof head, "01 6E %02zX ", length);
        const std::string frame = with_crc(head + std::string(c.body));
        EXPECT_EQ(packed(*answer), frame) << int(c.status);
        const auto read = unpacked<sas::send_authentication_info_response_6E_t>(frame);
        EXPECT_EQ(packed(*read), frame) << int(c.status);
        EXPECT_EQ(read->authentication_data, c.status == 0x40 || c.status == 0x41 ? "\xAA\xBB" : "") << int(c.status);
    }
}

TEST(SasGameIdentityHandlers, EachAnswerHasItsConnectorOperation) {
    // Each row gives the command, true for a read or false for a write, and the calls expected.
    // Meter calls record code, game, the value when writing, and width; 4181 is 0x1055 in decimal.
    sas_test::expect_handlers<sas_test::whole_message_recorder_t>({
        {0x1F, true, {"read 1F"}},
        {0x1F, false, {"write 1F"}},
        {0x21, true, {"read_signature"}},
        {0x21, false, {"write_signature 0"}},
        {0x53, true, {"read 53"}},
        {0x53, false, {"write 53"}},
        {0x54, true, {"read 54"}},
        {0x54, false, {"write 54"}},
        {0x55, true, {"read_meter 4181 0 2"}},
        {0x55, false, {"write_meter 4181 0 0 2"}},
        {0x56, true, {"read 56"}},
        {0x56, false, {"write 56"}},
        {0x6E, true, {"read 6E"}},
        {0x6E, false, {"write 6E"}},
    });
    // 21 is absent from this list because its poll does have handlers: they read and write the
    // seed, as the next test shows.
    sas_test::expect_polls_without_handlers({0x1F, 0x53, 0x54, 0x55, 0x56, 0x6E});
}

TEST(SasGameIdentityHandlers, SignatureValuesTravelBare) {
    sas_test::whole_message_recorder_t connector;
    auto poll = sas::create<sas::rom_signature_21_t>(connector);
    poll->read_connector();
    EXPECT_EQ(poll->seed, 0xABCD);
    poll->write_connector();
    auto answer = sas::create<sas::rom_signature_response_21_t>(connector);
    answer->read_connector();
    EXPECT_EQ(answer->signature, 0x1234);
    answer->signature = 7;
    answer->write_connector();
    // The recorder prints decimal, so the seed 0xABCD shows as 43981. Poll and answer use separate
    // operations, one pair for the seed and one for the signature.
    EXPECT_EQ(connector.calls,
              (Calls{"read_signature_seed", "write_signature_seed 43981", "read_signature", "write_signature 7"}));
    poll->connector = nullptr;
    EXPECT_EQ(error_text([&] { poll->read_connector(); }), "data = null");
    poll->address = 1;
    // The failed read left the seed as it was, and it packs low byte first: 0xABCD becomes CD AB.
    EXPECT_EQ(packed(*poll), with_crc("01 21 CD AB"));
}

TEST(SasGameIdentityHandlers, GameConfigurationAnswersTheGameAsked) {
    sas_test::whole_message_recorder_t connector;
    auto answer = sas::create<sas::send_game_n_configuration_response_53_t>(connector);
    // With neither poll nor connector the error is about the poll, so the poll is tested first. A
    // poll of another type, set below, counts as none.
    answer->connector = nullptr;
    EXPECT_EQ(error_text([&] { answer->read_connector(); }), "query = null");
    auto other = sas::create<sas::rom_signature_21_t>(connector);
    answer->query = other.get();
    EXPECT_EQ(error_text([&] { answer->read_connector(); }), "query = null");
    auto poll = sas::create<sas::send_game_n_configuration_53_t>(connector);
    poll->game_number = 42;
    answer->query = poll.get();
    EXPECT_EQ(error_text([&] { answer->read_connector(); }), "data = null");
    // The game number is copied from the poll before the connector is needed, so it is already 42
    // although the read failed.
    EXPECT_EQ(answer->game_number, 42);
    answer->connector = &connector;
    answer->read_connector();
    EXPECT_EQ(answer->identity.max_bet, 0x53);
    EXPECT_EQ(connector.calls, Calls{"read 53"});
}

TEST(SasGameIdentityHandlers, SelectedGameKeepsFourDigits) {
    sas_test::whole_message_recorder_t connector;
    connector.meters = {{0x1055, 12345}};
    auto answer = sas::create<sas::sas_data_response_55_t>(connector);
    answer->read_connector();
    // Two BCD bytes hold four digits, so 12345 is cut to 2345. Writing back sends the cut value,
    // not the one first read.
    EXPECT_EQ(answer->selected_game_number, 2345);
    answer->write_connector();
    EXPECT_EQ(connector.calls, (Calls{"read_meter 4181 0 2", "write_meter 4181 0 2345 2"}));
}

}  // namespace
