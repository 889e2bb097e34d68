/*
 * Lays out the fields of the long polls B0 to B5 and of their answers, and lists which poll class
 * goes with which answer class. A serialize method names its fields in wire order and leaves the
 * direction to the visitor, so one body serves packing and unpacking. The order of the calls is
 * therefore the frame format, and moving a line changes what goes over the wire.
 */
#include "sas/messages/multi_denom_polls.h"

#include "sas/messages/field_copy.h"

namespace sas {

namespace {

constexpr int max_preamble_data = 255;
constexpr int max_player_denominations = 127;
constexpr int max_game_info_name = 20;

}  // namespace

void multi_denom_preamble_fields_t::serialize_preamble(data_serial_t& visitor) {
    visit_bin8(visitor, "denomination", denomination);
    visit_bin8(visitor, "base_command", base_command);
    // With 0 as its last argument this text takes the rest of the frame, so no field can follow
    // it; payback_percentage passes -1 for a fixed width.
    visitor.ascii("data_varies", data_varies, max_preamble_data, 0);
}

void current_player_denomination_response_B1_t::serialize(data_serial_t& visitor) {
    visit_bin8(visitor, "current_player_denomination", current_player_denomination);
}

void enabled_player_donominations_response_B2_t::serialize(data_serial_t& visitor) {
    visit_bin8(visitor, "number_of_denominations", number_of_denominations);
    visitor.ascii("player_denomination", player_denomination, max_player_denominations, 0);
}

void token_denomination_response_B3_t::serialize(data_serial_t& visitor) {
    visit_bin8(visitor, "token_denomination", token_denomination);
}

void send_wager_category_info_B4_t::serialize(data_serial_t& visitor) {
    visit_bcd(visitor, "game_number", game_number, 2);
    visit_bcd(visitor, "wager_category", wager_category, 2);
}

void send_wager_category_info_response_B4_t::serialize(data_serial_t& visitor) {
    visit_bcd(visitor, "game_number", game_number, 2);
    visit_bcd(visitor, "wager_category", wager_category, 2);
    visitor.ascii("payback_percentage", payback_percentage, 4, -1);
    // Has to be visited before the value, because a reader learns from it how many bytes to take:
    // a size of 4 means eight BCD digits.
    visit_bin8(visitor, "coin_in_meter_size", coin_in_meter_size);
    visitor.serialize_meter("coin_in_meter_value", coin_in_meter_value, coin_in_meter_size);
}

void send_ext_game_info_B5_t::serialize(data_serial_t& visitor) {
    visit_bcd(visitor, "game_number", game_number, 2);
}

void send_ext_game_info_response_B5_t::serialize(data_serial_t& visitor) {
    visit_bcd(visitor, "game_number", game_number, 2);
    visit_bcd(visitor, "max_bet", max_bet, 2);
    visit_bin8(visitor, "progressive_group", progressive_group);
    visit_field(progressive_levels, [&](uint64_t& v) { visitor.bin32("progressive_levels", v); });
    // The optional fields carry no tag and are told apart by position, so fill them in order: a
    // paytable name without a game name would be read back as the game name.
    visitor.serialize_optional_string("game_name", game_name, max_game_info_name, 0);
    visitor.serialize_optional_string("paytable_name", paytable_name, max_game_info_name, 0);
    visit_optional(visitor, "wager_categories", wager_categories, &data_serial_t::bcd2);
}

// The code given to an entry must match the one its two classes pass to their constructors.
std::vector<command_classes_t> multi_denom_polls_classes() {
    return {
        classes<multi_denom_preamble_B0_t, multi_denom_preamble_response_B0_t>(0xB0),
        classes<sas_data_pool_B1_t, current_player_denomination_response_B1_t>(0xB1),
        classes<sas_data_pool_B2_t, enabled_player_donominations_response_B2_t>(0xB2),
        classes<sas_data_pool_B3_t, token_denomination_response_B3_t>(0xB3),
        classes<send_wager_category_info_B4_t, send_wager_category_info_response_B4_t>(0xB4),
        classes<send_ext_game_info_B5_t, send_ext_game_info_response_B5_t>(0xB5),
    };
}

}  // namespace sas
