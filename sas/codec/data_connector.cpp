/*
 * Gives the plain connector its behaviour: one shared object, and a body for each operation from
 * slot 4 to slot 115 that does nothing but throw. A call that no derived class has overridden ends
 * in notImplemented, so the caller sees an exception and never a made-up value. The bodies are
 * real definitions and not pure virtuals, because default_connector is an object of the base class
 * itself and a derived connector may override just the operations it serves. No body keeps state
 * or touches its arguments, so calls need no order.
 */
#include "sas/codec/data_connector.h"

#include "sas/codec/errors.h"

namespace sas {

// Constant-initialised, so that it is ready before any dynamic initialisation.
constinit data_connector_t default_connector;

namespace {
// The one place that picks the exception type, so the operations below all fail alike. The
// noreturn mark matters to those with a result, such as read_meter and read_signature: their
// bodies have no return statement, and if this function could return, control would run off their
// end, which is undefined behaviour. Keep a throw on every path here.
[[noreturn]] void notImplemented() {
    throw error_not_implemented();
}
}  // namespace

// Throws like the data operations, although slots 0 to 3 just before it have empty inline bodies
// in the header. Giving this slot a call therefore needs an override first.
void data_connector_t::reserved_4() { notImplemented(); }
// By the header's rule the action is either a bare command code or a code times 256 with the
// enable flag in the low byte. Enabling by 0E gives 14 * 256 + 1 = 3585 and disabling gives 3584,
// while the codes 01 to 0B stay at 11 or below, so the two forms cannot be confused.
void data_connector_t::execute_command(unsigned) { notImplemented(); }
// The throw comes before size is assigned, so the caller's variable keeps the value it had. A
// caller that catches the exception must not take that value for a meter width.
uint64_t data_connector_t::read_meter(uint32_t, uint32_t, uint8_t&) { notImplemented(); }
// Throwing tells the caller that the value was not stored; an empty body would look like a
// successful write.
void data_connector_t::write_meter(uint32_t, uint32_t, uint64_t, uint8_t) { notImplemented(); }
void data_connector_t::enable_game(uint16_t, bool) { notImplemented(); }
// The message classes are only declared in this translation unit. That is enough, since the bodies
// take references and never look inside; a body that used a member would need the class's own
// header here.
void data_connector_t::write(config_bill_den_08_t&) { notImplemented(); }
// The message is left exactly as it was passed in, with no field half filled.
void data_connector_t::read(handpay_info_1B_t&) { notImplemented(); }
void data_connector_t::write(handpay_info_1B_t&) { notImplemented(); }
void data_connector_t::read(game_id_info_1F_t&) { notImplemented(); }
void data_connector_t::write(game_id_info_1F_t&) { notImplemented(); }
void data_connector_t::read(cash_out_ticket_info_3D_t&) { notImplemented(); }
void data_connector_t::write(cash_out_ticket_info_3D_t&) { notImplemented(); }
void data_connector_t::read(last_accept_bill_info_48_t&) { notImplemented(); }
void data_connector_t::write(last_accept_bill_info_48_t&) { notImplemented(); }
// Fails the same way whichever direction the call serves, so a message of this type can neither be
// filled nor handed over through the plain connector.
void data_connector_t::exchange(set_secure_validation_response_4C_t&) { notImplemented(); }
void data_connector_t::reserved_19() { notImplemented(); }
void data_connector_t::exchange(send_enhanced_validation_response_4D_t&) { notImplemented(); }
void data_connector_t::reserved_21() { notImplemented(); }
void data_connector_t::exchange(current_hopper_status_response_4F_t&) { notImplemented(); }
void data_connector_t::reserved_23() { notImplemented(); }
void data_connector_t::read(send_validation_meters_response_50_t&) { notImplemented(); }
void data_connector_t::write(send_validation_meters_response_50_t&) { notImplemented(); }
void data_connector_t::read(send_game_n_configuration_response_53_t&) { notImplemented(); }
void data_connector_t::write(send_game_n_configuration_response_53_t&) { notImplemented(); }
void data_connector_t::read(sas_version_serial_response_54_t&) { notImplemented(); }
void data_connector_t::write(sas_version_serial_response_54_t&) { notImplemented(); }
void data_connector_t::read(enabled_games_response_56_t&) { notImplemented(); }
void data_connector_t::write(enabled_games_response_56_t&) { notImplemented(); }
void data_connector_t::read(pending_cashout_info_response_57_t&) { notImplemented(); }
void data_connector_t::write(pending_cashout_info_response_57_t&) { notImplemented(); }
void data_connector_t::read(receive_validation_number_response_58_t&) { notImplemented(); }
void data_connector_t::write(receive_validation_number_response_58_t&) { notImplemented(); }
void data_connector_t::read(send_authentication_info_response_6E_t&) { notImplemented(); }
void data_connector_t::write(send_authentication_info_response_6E_t&) { notImplemented(); }
void data_connector_t::read(ticket_validation_data_response_70_t&) { notImplemented(); }
void data_connector_t::write(ticket_validation_data_response_70_t&) { notImplemented(); }
void data_connector_t::read(redeem_ticket_response_71_t&) { notImplemented(); }
void data_connector_t::write(redeem_ticket_response_71_t&) { notImplemented(); }
void data_connector_t::read(aft_transfer_inter_response_72_t&) { notImplemented(); }
void data_connector_t::write(aft_transfer_inter_response_72_t&) { notImplemented(); }
void data_connector_t::read(aft_register_machine_response_73_t&) { notImplemented(); }
void data_connector_t::write(aft_register_machine_response_73_t&) { notImplemented(); }
void data_connector_t::read(aft_lock_response_74_t&) { notImplemented(); }
void data_connector_t::write(aft_lock_response_74_t&) { notImplemented(); }
// This type has a write but no read of its own, so there is no matching body to look for beside
// it.
void data_connector_t::write(aft_set_receipt_data_75_t&) { notImplemented(); }
void data_connector_t::read(aft_set_ticket_data_response_76_t&) { notImplemented(); }
void data_connector_t::write(aft_set_ticket_data_response_76_t&) { notImplemented(); }
void data_connector_t::read(aft_set_extended_validation_status_response_7B_t&) { notImplemented(); }
void data_connector_t::write(aft_set_extended_validation_status_response_7B_t&) { notImplemented(); }
void data_connector_t::read(aft_set_extended_ticket_data_response_7C_t&) { notImplemented(); }
void data_connector_t::write(aft_set_extended_ticket_data_response_7C_t&) { notImplemented(); }
void data_connector_t::read(set_ticket_data_long_response_7D_t&) { notImplemented(); }
void data_connector_t::write(set_ticket_data_long_response_7D_t&) { notImplemented(); }
void data_connector_t::read(send_current_date_time_response_7E_t&) { notImplemented(); }
void data_connector_t::write(send_current_date_time_response_7E_t&) { notImplemented(); }
void data_connector_t::write(receive_date_and_time_7F_t&) { notImplemented(); }
void data_connector_t::write(receive_progressive_amount_80_t&) { notImplemented(); }
void data_connector_t::read(send_cumulative_progressive_wins_response_83_t&) { notImplemented(); }
void data_connector_t::write(send_cumulative_progressive_wins_response_83_t&) { notImplemented(); }
// From here on the write body comes before the read body, as in the header. The order of
// definitions in this file has no effect on the slots, which follow the declarations in the class;
// keeping both in step only makes them easy to compare.
void data_connector_t::write(send_progressive_win_amount_84_t&) { notImplemented(); }
void data_connector_t::read(send_progressive_win_amount_84_t&) { notImplemented(); }
void data_connector_t::write(send_sas_progressive_win_response_85_t&) { notImplemented(); }
void data_connector_t::read(send_sas_progressive_win_response_85_t&) { notImplemented(); }
// Has a name of its own, so overriding the write overloads does not cover it; a connector that
// serves this poll must override this function too.
void data_connector_t::setMultipleProgressiveAmounts(receive_multiple_progressive_amount_86_t&) { notImplemented(); }
void data_connector_t::write(send_multiple_sas_prog_win_response_87_t&) { notImplemented(); }
void data_connector_t::read(send_multiple_sas_prog_win_response_87_t&) { notImplemented(); }
void data_connector_t::write(init_legacy_bonus_pay_8A_t&) { notImplemented(); }
void data_connector_t::write(init_multiplied_jackpot_mode_8B_t&) { notImplemented(); }
void data_connector_t::write(enter_tournament_mode_8C_t&) { notImplemented(); }
void data_connector_t::write(card_info_response_8E_t&) { notImplemented(); }
void data_connector_t::read(card_info_response_8E_t&) { notImplemented(); }
void data_connector_t::write(physical_reel_stop_info_response_8F_t&) { notImplemented(); }
void data_connector_t::read(physical_reel_stop_info_response_8F_t&) { notImplemented(); }
void data_connector_t::write(legacy_bonus_win_response_90_t&) { notImplemented(); }
void data_connector_t::read(legacy_bonus_win_response_90_t&) { notImplemented(); }
void data_connector_t::write(remote_handpay_reset_response_94_t&) { notImplemented(); }
void data_connector_t::read(remote_handpay_reset_response_94_t&) { notImplemented(); }
void data_connector_t::write(send_tournament_games_played_response_95_t&) { notImplemented(); }
void data_connector_t::read(send_tournament_games_played_response_95_t&) { notImplemented(); }
void data_connector_t::write(send_tournament_games_won_response_96_t&) { notImplemented(); }
void data_connector_t::read(send_tournament_games_won_response_96_t&) { notImplemented(); }
void data_connector_t::write(send_tournament_credits_wagered_response_97_t&) { notImplemented(); }
void data_connector_t::read(send_tournament_credits_wagered_response_97_t&) { notImplemented(); }
void data_connector_t::write(send_tournament_credits_won_response_98_t&) { notImplemented(); }
void data_connector_t::read(send_tournament_credits_won_response_98_t&) { notImplemented(); }
void data_connector_t::write(send_tournament_meters_response_99_t&) { notImplemented(); }
void data_connector_t::read(send_tournament_meters_response_99_t&) { notImplemented(); }
void data_connector_t::write(send_legacy_bonus_meters_response_9A_t&) { notImplemented(); }
void data_connector_t::read(send_legacy_bonus_meters_response_9A_t&) { notImplemented(); }
void data_connector_t::write(send_enabled_features_response_A0_t&) { notImplemented(); }
void data_connector_t::read(send_enabled_features_response_A0_t&) { notImplemented(); }
void data_connector_t::write(send_cash_out_limit_response_A4_t&) { notImplemented(); }
void data_connector_t::read(send_cash_out_limit_response_A4_t&) { notImplemented(); }
void data_connector_t::write(jackpot_handpay_reset_method_response_A8_t&) { notImplemented(); }
void data_connector_t::read(jackpot_handpay_reset_method_response_A8_t&) { notImplemented(); }
void data_connector_t::write(multi_denom_preamble_response_B0_t&) { notImplemented(); }
void data_connector_t::read(multi_denom_preamble_response_B0_t&) { notImplemented(); }
void data_connector_t::write(current_player_denomination_response_B1_t&) { notImplemented(); }
void data_connector_t::read(current_player_denomination_response_B1_t&) { notImplemented(); }
void data_connector_t::write(enabled_player_donominations_response_B2_t&) { notImplemented(); }
void data_connector_t::read(enabled_player_donominations_response_B2_t&) { notImplemented(); }
void data_connector_t::write(token_denomination_response_B3_t&) { notImplemented(); }
void data_connector_t::read(token_denomination_response_B3_t&) { notImplemented(); }
void data_connector_t::write(send_wager_category_info_response_B4_t&) { notImplemented(); }
void data_connector_t::read(send_wager_category_info_response_B4_t&) { notImplemented(); }
void data_connector_t::write(send_ext_game_info_response_B5_t&) { notImplemented(); }
void data_connector_t::read(send_ext_game_info_response_B5_t&) { notImplemented(); }
// No seed is returned, not even 0, because 0 is a valid 16-bit value and the caller could not tell
// it from a real seed.
uint16_t data_connector_t::read_signature_seed() { notImplemented(); }
void data_connector_t::write_signature_seed(uint16_t) { notImplemented(); }
// Throws whether or not a seed was written before; the plain connector remembers nothing between
// calls.
uint16_t data_connector_t::read_signature() { notImplemented(); }
void data_connector_t::write_signature(uint16_t) { notImplemented(); }
// The last slot, 115. A new operation needs a body here as well as its declaration, or the program
// does not link.
void data_connector_t::delay_game(uint16_t) { notImplemented(); }

}  // namespace sas
