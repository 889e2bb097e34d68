/*
 * Lays out the fields of the feature, limit and handpay messages, and pairs each poll class with
 * its answer class for registration. Each serialize serves both encoding and decoding, so the
 * order of its visits is the order on the wire. Only the auto rebet answer has a connector handler
 * here, which turns the poll's value into a command.
 */
#include "sas/messages/feature_polls.h"

#include "sas/codec/data_connector.h"
#include "sas/messages/field_copy.h"

namespace sas {

void card_info_response_8E_t::serialize(data_serial_t& visitor) {
    // The visitor takes a name per field, not an index, so each card gets its own; the order must
    // follow the hand array.
    static const char* const names[5] = {"hand_0", "hand_1", "hand_2", "hand_3", "hand_4"};
    visit_bin8(visitor, "hand_type", hand_type);
    for (int i = 0; i < 5; ++i)
        visit_bin8(visitor, names[i], hand[i]);
}

void physical_reel_stop_info_response_8F_t::serialize(data_serial_t& visitor) {
    static const char* const names[9] = {"stops_0", "stops_1", "stops_2", "stops_3", "stops_4",
                                         "stops_5", "stops_6", "stops_7", "stops_8"};
    for (int i = 0; i < 9; ++i)
        visit_bin8(visitor, names[i], stops[i]);
}

void remote_handpay_reset_response_94_t::serialize(data_serial_t& visitor) {
    visit_bin8(visitor, "reset_code", reset_code);
}

void send_enabled_features_response_A0_t::serialize(data_serial_t& visitor) {
    static const char* const names[3] = {"features_1", "features_2", "features_3"};
    visit_bcd(visitor, "game_number", game_number, 2);
    for (int i = 0; i < 3; ++i)
        visit_bin8(visitor, names[i], features[i]);
    for (uint8_t& byte : reserved)
        visit_bin8(visitor, "", byte);
}

void send_cash_out_limit_response_A4_t::serialize(data_serial_t& visitor) {
    visit_bcd(visitor, "game_number", game_number, 2);
    // Two BCD bytes carry four digits, so the limit ranges up to 9999.
    visit_bcd(visitor, "cash_out_limit", cash_out_limit, 2);
}

void jackpot_handpay_reset_method_A8_t::serialize(data_serial_t& visitor) {
    // BCD, unlike the plain binary code in the answer: a method of 10 travels as byte 0x10, not
    // 0x0A.
    visit_bcd(visitor, "reset_method", reset_method, 1);
}

void jackpot_handpay_reset_method_response_A8_t::serialize(data_serial_t& visitor) {
    visit_bin8(visitor, "ack_code", ack_code);
}

void enable_game_auto_rebet_AA_t::serialize(data_serial_t& visitor) {
    visit_bcd(visitor, "enable", enable, 1);
}

void enable_game_auto_rebet_response_AA_t::write_connector() {
    // The setting is in the answered poll, not in this answer; an enable of 2 also counts as on
    // and gives 0xAA01.
    const bool on = query_as<enable_game_auto_rebet_AA_t>().enable != 0;
    connected().execute_command(on ? 0xAA01 : 0xAA00);
}

std::vector<command_classes_t> feature_polls_classes() {
    // Each code here repeats the one its two classes are built with, so change them together.
    return {
        classes<sas_data_pool_8E_t, card_info_response_8E_t>(0x8E),
        classes<sas_data_pool_8F_t, physical_reel_stop_info_response_8F_t>(0x8F),
        classes<remote_handpay_reset_94_t, remote_handpay_reset_response_94_t>(0x94),
        classes<sas_data_pool_A0_t, send_enabled_features_response_A0_t>(0xA0),
        classes<sas_data_pool_A4_t, send_cash_out_limit_response_A4_t>(0xA4),
        classes<jackpot_handpay_reset_method_A8_t, jackpot_handpay_reset_method_response_A8_t>(0xA8),
        classes<enable_game_auto_rebet_AA_t, enable_game_auto_rebet_response_AA_t>(0xAA),
    };
}

}  // namespace sas
