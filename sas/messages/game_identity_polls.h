#pragma once
// The long polls through which a host learns who the machine and its games
// are: machine ID and information (1F), ROM signature (21), game n
// configuration (53), SAS version and serial number (54), selected game
// (55), enabled games (56) and authentication info (6E).
#include <cstdint>
#include <string>
#include <vector>

#include "sas/codec/sas_data.h"
#include "sas/messages/command_classes.h"
#include "sas/messages/whole_message_handlers.h"
#include "sas/messages/message_kinds.h"

namespace sas {

using sas_data_pool_1F_t = sas_data_pool_R_code_t<0x1F>;
using sas_data_pool_54_t = sas_data_pool_R_code_t<0x54>;
using sas_data_pool_55_t = sas_data_pool_R_code_t<0x55>;
using sas_data_pool_56_t = sas_data_pool_R_code_t<0x56>;

// The identity of the machine (1F) or of one game (53). The texts have a
// fixed width and start as that many spaces, so that a fresh answer packs.
struct game_identity_t {
    std::string game_id = "  ";
    std::string additional_id = "   ";
    uint8_t denomination = 0;  // a code of the denomination table
    uint8_t max_bet = 0;
    uint8_t progressive_group = 0;
    uint16_t game_options = 0;
    std::string paytable_id = "      ";
    std::string base_percentage = "    ";
};

// 1F: the machine's identity.
class game_id_info_1F_t final : public whole_message_handlers_t<game_id_info_1F_t, sas_data_response_t> {
public:
    game_id_info_1F_t() : whole_message_handlers_t(0x1F, true, false) {}
    // "game_ID", "additional_ID", "denomination", "max_bet",
    // "progressive_group", "game_options", "paytable_ID", "base_percentage".
    void serialize(data_serial_t& visitor) override;

    game_identity_t identity;
};

// 21: the host's seed; the machine answers the ROM signature computed from
// it. Both handlers pass the bare 16-bit value.
class rom_signature_21_t final : public sas_data_pool_t {
public:
    rom_signature_21_t() : sas_data_pool_t(0x21, true, false) {}
    void serialize(data_serial_t& visitor) override;
    void read_connector() override;
    void write_connector() override;

    uint16_t seed = 0;
};

class rom_signature_response_21_t final : public sas_data_response_t {
public:
    rom_signature_response_21_t() : sas_data_response_t(0x21, true, false) {}
    void serialize(data_serial_t& visitor) override;
    void read_connector() override;
    void write_connector() override;

    uint16_t signature = 0;
};

// 53: the configuration of one game.
class send_game_n_configuration_53_t final : public sas_data_pool_t {
public:
    send_game_n_configuration_53_t() : sas_data_pool_t(0x53, true, false) {}
    void serialize(data_serial_t& visitor) override;

    uint16_t game_number = 0;  // BCD 2
};

class send_game_n_configuration_response_53_t final
    : public whole_message_handlers_t<send_game_n_configuration_response_53_t, sas_data_response_t> {
public:
    send_game_n_configuration_response_53_t() : whole_message_handlers_t(0x53, true, false) {}
    // "game_number", then the 1F fields under the names "game_N_ID",
    // "additional_ID", ..., "paytable", "base_percent".
    void serialize(data_serial_t& visitor) override;
    // Takes the game number of its poll ("query = null" first), then asks
    // the connector.
    void read_connector() override;

    uint16_t game_number = 0;  // BCD 2
    game_identity_t identity;
};

// 54: SAS version (three characters) and the machine's serial number.
inline constexpr int max_machine_serial_number = 40;

class sas_version_serial_response_54_t final : public whole_message_handlers_t<sas_version_serial_response_54_t, sas_data_response_t> {
public:
    sas_version_serial_response_54_t() : whole_message_handlers_t(0x54, true, true) {}
    void serialize(data_serial_t& visitor) override;

    std::string sas_version;            // exactly 3 characters
    std::string machine_serial_number;  // up to 40, to the end of the frame
};

// 55: the game selected, served from the meter "Selected game number".
class sas_data_response_55_t final : public sas_data_response_t {
public:
    sas_data_response_55_t() : sas_data_response_t(0x55, true, false) {}
    void serialize(data_serial_t& visitor) override;
    // The meter's value modulo 10000, the four digits the field holds.
    void read_connector() override;
    void write_connector() override;

    uint16_t selected_game_number = 0;  // BCD 2
};

// 56: the enabled games. "number_of_games" is carried as it is, without a
// check against the list; the list runs to the end of the frame.
inline constexpr size_t max_enabled_games = 127;

class enabled_games_response_56_t final : public whole_message_handlers_t<enabled_games_response_56_t, sas_data_response_t> {
public:
    enabled_games_response_56_t() : whole_message_handlers_t(0x56, true, true) {}
    void serialize(data_serial_t& visitor) override;

    uint8_t number_of_games = 0;
    std::vector<uint16_t> enabled_games;  // "game_number", BCD 2 each
};

// 6E: authentication of a component. Which fields travel depends on the
// poll's "action" and the answer's "status", as visited, in both
// directions.
class send_authentication_info_6E_t final : public sas_data_pool_t {
public:
    send_authentication_info_6E_t() : sas_data_pool_t(0x6E, true, true) {}
    // "action"; for actions 1 and 2 "addressing_mode" and
    // "component_index_name"; for action 2 also "method", "seed", "offset".
    void serialize(data_serial_t& visitor) override;

    uint8_t action = 0;
    uint8_t addressing_mode = 0;
    std::string component_index_name;  // 1 to 127 bytes
    uint32_t method = 0;
    std::string seed;    // up to 20 bytes
    std::string offset;  // up to 16 bytes
};

class send_authentication_info_response_6E_t final
    : public whole_message_handlers_t<send_authentication_info_response_6E_t, sas_data_response_t> {
public:
    send_authentication_info_response_6E_t() : whole_message_handlers_t(0x6E, true, true) {}
    // "component_list_CRC", "status"; for status 1 "name", "size",
    // "available_methods"; for 0x40 and 0x41 "method",
    // "authentication_data".
    void serialize(data_serial_t& visitor) override;

    uint16_t component_list_crc = 0;  // "component_list_CRC"
    uint8_t status = 0;
    std::string name;  // up to 127 bytes
    std::string size;  // up to 16 bytes
    uint32_t available_methods = 0;
    uint32_t method = 0;
    std::string authentication_data;  // up to 20 bytes
};

std::vector<command_classes_t> game_identity_polls_classes();

}  // namespace sas
