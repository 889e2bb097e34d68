#pragma once
// The multi-denomination long polls and the game information: the
// denomination preamble in front of another long poll (B0), the current
// (B1) and enabled (B2) player denominations, the token denomination (B3),
// the wager category information (B4) and the extended information (B5) of
// a game. Denominations travel as the one-byte codes of the denomination
// table, passed on without a lookup.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sas/codec/sas_data.h"
#include "sas/messages/command_classes.h"
#include "sas/messages/message_kinds.h"
#include "sas/messages/whole_message_handlers.h"

namespace sas {

// B0's poll and answer: the denomination that applies to the carried long
// poll, its code, and the bytes after its command, not decoded here.
struct multi_denom_preamble_fields_t {
    // "denomination" and "base_command" u8, "data_varies" every byte left
    // (at most 255; a frame's length byte leaves room for 253).
    void serialize_preamble(data_serial_t& visitor);

    uint8_t denomination = 0;
    uint8_t base_command = 0;
    std::string data_varies;
};

class multi_denom_preamble_B0_t final : public sas_data_pool_t, public multi_denom_preamble_fields_t {
public:
    multi_denom_preamble_B0_t() : sas_data_pool_t(0xB0, true, true) {}
    void serialize(data_serial_t& visitor) override { serialize_preamble(visitor); }
};

class multi_denom_preamble_response_B0_t final
    : public whole_message_handlers_t<multi_denom_preamble_response_B0_t, sas_data_response_t>,
      public multi_denom_preamble_fields_t {
public:
    multi_denom_preamble_response_B0_t() : whole_message_handlers_t(0xB0, true, true) {}
    void serialize(data_serial_t& visitor) override { serialize_preamble(visitor); }
};

using sas_data_pool_B1_t = sas_data_pool_R_code_t<0xB1>;
using sas_data_pool_B2_t = sas_data_pool_R_code_t<0xB2>;
using sas_data_pool_B3_t = sas_data_pool_R_code_t<0xB3>;

// B1: the denomination the player plays.
class current_player_denomination_response_B1_t final
    : public whole_message_handlers_t<current_player_denomination_response_B1_t, sas_data_response_t> {
public:
    current_player_denomination_response_B1_t() : whole_message_handlers_t(0xB1, true, false) {}
    // "current_player_denomination", u8.
    void serialize(data_serial_t& visitor) override;

    uint8_t current_player_denomination = 0;
};

// B2: the denominations the player may choose; the number and the codes are
// separate fields that nothing ties together.
class enabled_player_donominations_response_B2_t final
    : public whole_message_handlers_t<enabled_player_donominations_response_B2_t, sas_data_response_t> {
public:
    enabled_player_donominations_response_B2_t() : whole_message_handlers_t(0xB2, true, true) {}
    // "number_of_denominations" u8, "player_denomination" one code per byte,
    // every byte left (at most 127).
    void serialize(data_serial_t& visitor) override;

    uint8_t number_of_denominations = 0;
    std::string player_denomination;
};

// B3: the token denomination (a frame with a length byte, always 1).
class token_denomination_response_B3_t final
    : public whole_message_handlers_t<token_denomination_response_B3_t, sas_data_response_t> {
public:
    token_denomination_response_B3_t() : whole_message_handlers_t(0xB3, true, true) {}
    // "token_denomination", u8.
    void serialize(data_serial_t& visitor) override;

    uint8_t token_denomination = 0;
};

// B4: one wager category of a game.
class send_wager_category_info_B4_t final : public sas_data_pool_t {
public:
    send_wager_category_info_B4_t() : sas_data_pool_t(0xB4, true, false) {}
    // "game_number" and "wager_category", BCD 2 each.
    void serialize(data_serial_t& visitor) override;

    uint16_t game_number = 0;
    uint16_t wager_category = 0;
};

class send_wager_category_info_response_B4_t final
    : public whole_message_handlers_t<send_wager_category_info_response_B4_t, sas_data_response_t> {
public:
    send_wager_category_info_response_B4_t() : whole_message_handlers_t(0xB4, true, true) {}
    // "game_number" and "wager_category" BCD 2, "payback_percentage" exactly
    // four characters, "coin_in_meter_size" u8, then "coin_in_meter_value"
    // BCD of that many bytes (0 to 9; others: "BCD size X").
    void serialize(data_serial_t& visitor) override;

    uint16_t game_number = 0;
    uint16_t wager_category = 0;
    std::string payback_percentage;
    uint8_t coin_in_meter_size = 0;
    uint64_t coin_in_meter_value = 0;
};

// B5: the extended information of a game.
class send_ext_game_info_B5_t final : public sas_data_pool_t {
public:
    send_ext_game_info_B5_t() : sas_data_pool_t(0xB5, true, false) {}
    // "game_number", BCD 2.
    void serialize(data_serial_t& visitor) override;

    uint16_t game_number = 0;
};

class send_ext_game_info_response_B5_t final
    : public whole_message_handlers_t<send_ext_game_info_response_B5_t, sas_data_response_t> {
public:
    send_ext_game_info_response_B5_t() : whole_message_handlers_t(0xB5, true, true) {}
    // "game_number" and "max_bet" BCD 2, "progressive_group" u8,
    // "progressive_levels" u32; then, each only when held (read only when
    // bytes are left, so only the last ones can be left out), "game_name"
    // and "paytable_name" counted texts of up to 20 characters and
    // "wager_categories" BCD 2.
    void serialize(data_serial_t& visitor) override;

    uint16_t game_number = 0;
    uint16_t max_bet = 0;
    uint8_t progressive_group = 0;
    uint32_t progressive_levels = 0;
    std::optional<std::string> game_name;
    std::optional<std::string> paytable_name;
    std::optional<uint16_t> wager_categories;
};

std::vector<command_classes_t> multi_denom_polls_classes();

}  // namespace sas
