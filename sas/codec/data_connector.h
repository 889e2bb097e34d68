/*
 * Declares one virtual operation for each transfer between a message and the data behind it. The
 * static type of the message picks the read, write or exchange overload at compile time, and the
 * virtual call then picks the connector at run time. Apart from read_meter, read_signature_seed
 * and read_signature, the operations return nothing: data travels through the message reference,
 * and an operation that is not served is reported by an exception. Callers can thus work with a
 * data_connector_t reference without knowing which connector stands behind it.
 */
#pragma once
// The boundary between the SAS messages and the data of the machine (or the
// host) they carry. A message's read_connector fills it from here and its
// write_connector hands its data, or the order of the poll it answers, here.
// The base class is the plain connector: its four hooks do nothing and every
// data operation throws error_not_implemented. A real data source derives
// from it and overrides the operations it serves. The operations stand in a
// fixed order (the slot numbers below), grouped by long poll in ascending
// code; "poll" marks an operation that receives the answered poll.
#include <cstdint>

namespace sas {

// Declarations are enough for the references below, and they keep this header free of the message
// headers, which may then include it without a cycle. A derived connector has to include the full
// definition of each message whose fields it uses. The list is alphabetical and not in slot order.
// An operation for a new message type needs its class named here, a declaration below and a body
// in the source file.
class aft_lock_response_74_t;
class aft_register_machine_response_73_t;
class aft_set_extended_ticket_data_response_7C_t;
class aft_set_extended_validation_status_response_7B_t;
class aft_set_receipt_data_75_t;
class aft_set_ticket_data_response_76_t;
class aft_transfer_inter_response_72_t;
class card_info_response_8E_t;
class cash_out_ticket_info_3D_t;
class config_bill_den_08_t;
class current_hopper_status_response_4F_t;
class current_player_denomination_response_B1_t;
class enabled_games_response_56_t;
class enabled_player_donominations_response_B2_t;
class enter_tournament_mode_8C_t;
class game_id_info_1F_t;
class handpay_info_1B_t;
class init_legacy_bonus_pay_8A_t;
class init_multiplied_jackpot_mode_8B_t;
class jackpot_handpay_reset_method_response_A8_t;
class last_accept_bill_info_48_t;
class legacy_bonus_win_response_90_t;
class multi_denom_preamble_response_B0_t;
class pending_cashout_info_response_57_t;
class physical_reel_stop_info_response_8F_t;
class receive_date_and_time_7F_t;
class receive_multiple_progressive_amount_86_t;
class receive_progressive_amount_80_t;
class receive_validation_number_response_58_t;
class redeem_ticket_response_71_t;
class remote_handpay_reset_response_94_t;
class sas_version_serial_response_54_t;
class send_authentication_info_response_6E_t;
class send_cash_out_limit_response_A4_t;
class send_cumulative_progressive_wins_response_83_t;
class send_current_date_time_response_7E_t;
class send_enabled_features_response_A0_t;
class send_enhanced_validation_response_4D_t;
class send_ext_game_info_response_B5_t;
class send_game_n_configuration_response_53_t;
class send_legacy_bonus_meters_response_9A_t;
class send_multiple_sas_prog_win_response_87_t;
class send_progressive_win_amount_84_t;
class send_sas_progressive_win_response_85_t;
class send_tournament_credits_wagered_response_97_t;
class send_tournament_credits_won_response_98_t;
class send_tournament_games_played_response_95_t;
class send_tournament_games_won_response_96_t;
class send_tournament_meters_response_99_t;
class send_validation_meters_response_50_t;
class send_wager_category_info_response_B4_t;
class set_secure_validation_response_4C_t;
class set_ticket_data_long_response_7D_t;
class ticket_validation_data_response_70_t;
class token_denomination_response_B3_t;

// An override must repeat the parameter types exactly, non-const reference included. A version
// taking a const reference is a new overload: the base body stays in its slot and goes on
// throwing, and marking overrides with override makes the compiler catch this. Declaring one read
// or write in a derived class also hides the other overloads of that name from calls made through
// the derived type; calls through data_connector_t still find them, and a using-declaration brings
// them back.
class data_connector_t {
public:
    // Virtual, so that deleting a derived connector through a base pointer runs the derived
    // destructor. It has no number of its own: the slot count starts at hook0.
    virtual ~data_connector_t() = default;

    // 0-3: hooks without a caller.
    virtual void hook0() {}
    // The hooks have empty bodies where the other operations throw, so a derived connector can
    // leave them alone and a call to one is harmless.
    virtual void hook1() {}
    virtual void hook2() {}
    virtual void hook3() {}
    // 4: no caller.
    virtual void reserved_4();
    // 5: the answers to 01-0B: their command code; 0E and AA: code * 256 + 1
    // when enabling, code * 256 when disabling.
    virtual void execute_command(unsigned action);
    // 6, 7: one meter by code, with the game number (0: machine-wide) and the
    // meter's width in bytes from the meter dictionary.
    virtual uint64_t read_meter(uint32_t code, uint32_t game, uint8_t& size);
    // Takes the width by value, whereas read_meter takes it by reference and may change it. An
    // override that copies the other's parameter list does not match this slot.
    virtual void write_meter(uint32_t code, uint32_t game, uint64_t value, uint8_t size);
    // 8: the 09 poll's game number and enable flag.
    virtual void enable_game(uint16_t game, bool enable);
    // 9: poll.
    virtual void write(config_bill_den_08_t& poll);

    // The direction is seen from the message: read fills it from the data source, and write hands
    // its contents to the source. Here slot 10 is the read and slot 11 the write for the same
    // message type. Both take a non-const reference, so a write may also alter the message, and a
    // const object or a temporary cannot be passed.
    virtual void read(handpay_info_1B_t& message);  // 10
    virtual void write(handpay_info_1B_t& message);  // 11
    virtual void read(game_id_info_1F_t& message);  // 12
    virtual void write(game_id_info_1F_t& message);  // 13
    virtual void read(cash_out_ticket_info_3D_t& message);  // 14
    virtual void write(cash_out_ticket_info_3D_t& message);  // 15
    virtual void read(last_accept_bill_info_48_t& message);  // 16
    virtual void write(last_accept_bill_info_48_t& message);  // 17
    // One slot serves both directions and the call carries no flag to say which, so an override
    // can only go by what the message holds.
    virtual void exchange(set_secure_validation_response_4C_t& message);  // 18 (called by both read_connector and write_connector)
    // Keeps its place in the numbering: without it the exchange at 20 and every operation after it
    // would move down by one.
    virtual void reserved_19();  // 19: no caller
    virtual void exchange(send_enhanced_validation_response_4D_t& message);  // 20 (called by both read_connector and write_connector)
    virtual void reserved_21();  // 21: no caller
    virtual void exchange(current_hopper_status_response_4F_t& message);  // 22 (called by both read_connector and write_connector)
    virtual void reserved_23();  // 23: no caller
    virtual void read(send_validation_meters_response_50_t& message);  // 24
    virtual void write(send_validation_meters_response_50_t& message);  // 25
    virtual void read(send_game_n_configuration_response_53_t& message);  // 26
    virtual void write(send_game_n_configuration_response_53_t& message);  // 27
    virtual void read(sas_version_serial_response_54_t& message);  // 28
    virtual void write(sas_version_serial_response_54_t& message);  // 29
    virtual void read(enabled_games_response_56_t& message);  // 30
    virtual void write(enabled_games_response_56_t& message);  // 31
    virtual void read(pending_cashout_info_response_57_t& message);  // 32
    virtual void write(pending_cashout_info_response_57_t& message);  // 33
    virtual void read(receive_validation_number_response_58_t& message);  // 34
    virtual void write(receive_validation_number_response_58_t& message);  // 35
    virtual void read(send_authentication_info_response_6E_t& message);  // 36
    virtual void write(send_authentication_info_response_6E_t& message);  // 37
    virtual void read(ticket_validation_data_response_70_t& message);  // 38
    virtual void write(ticket_validation_data_response_70_t& message);  // 39
    virtual void read(redeem_ticket_response_71_t& message);  // 40
    virtual void write(redeem_ticket_response_71_t& message);  // 41
    virtual void read(aft_transfer_inter_response_72_t& message);  // 42
    virtual void write(aft_transfer_inter_response_72_t& message);  // 43
    virtual void read(aft_register_machine_response_73_t& message);  // 44
    virtual void write(aft_register_machine_response_73_t& message);  // 45
    virtual void read(aft_lock_response_74_t& message);  // 46
    virtual void write(aft_lock_response_74_t& message);  // 47
    // A single write without a read, which shifts the pairs that follow. Up to slot 46 the paired
    // reads have even numbers; from 49 to 61 they have odd ones.
    virtual void write(aft_set_receipt_data_75_t& poll);  // 48
    virtual void read(aft_set_ticket_data_response_76_t& message);  // 49
    virtual void write(aft_set_ticket_data_response_76_t& message);  // 50
    virtual void read(aft_set_extended_validation_status_response_7B_t& message);  // 51
    virtual void write(aft_set_extended_validation_status_response_7B_t& message);  // 52
    virtual void read(aft_set_extended_ticket_data_response_7C_t& message);  // 53
    virtual void write(aft_set_extended_ticket_data_response_7C_t& message);  // 54
    virtual void read(set_ticket_data_long_response_7D_t& message);  // 55
    virtual void write(set_ticket_data_long_response_7D_t& message);  // 56
    virtual void read(send_current_date_time_response_7E_t& message);  // 57
    virtual void write(send_current_date_time_response_7E_t& message);  // 58
    // This write and the next stand alone as well, so the following pair starts at 61.
    virtual void write(receive_date_and_time_7F_t& poll);  // 59
    virtual void write(receive_progressive_amount_80_t& poll);  // 60
    virtual void read(send_cumulative_progressive_wins_response_83_t& message);  // 61
    virtual void write(send_cumulative_progressive_wins_response_83_t& message);  // 62
    // From this pair on, write is declared before read: 63 is the write and 64 the read, while in
    // the pair above 61 is the read and 62 the write. Check the order before adding or moving a
    // declaration by the pattern of its neighbours.
    virtual void write(send_progressive_win_amount_84_t& message);  // 63
    virtual void read(send_progressive_win_amount_84_t& message);  // 64
    virtual void write(send_sas_progressive_win_response_85_t& message);  // 65
    virtual void read(send_sas_progressive_win_response_85_t& message);  // 66
    // Not an overload of write, although it too receives a poll. A write for this message type in
    // a derived class would be a separate function that callers of this slot never reach.
    virtual void setMultipleProgressiveAmounts(receive_multiple_progressive_amount_86_t& poll);  // 67
    virtual void write(send_multiple_sas_prog_win_response_87_t& message);  // 68
    virtual void read(send_multiple_sas_prog_win_response_87_t& message);  // 69
    // Three single writes, 70 to 72, for polls that have no read.
    virtual void write(init_legacy_bonus_pay_8A_t& poll);  // 70
    virtual void write(init_multiplied_jackpot_mode_8B_t& poll);  // 71
    virtual void write(enter_tournament_mode_8C_t& poll);  // 72
    // Regular pairs run from here to slot 110: the odd number is the write and the even one the
    // read. The 19 message types from 8E to B5 take the 38 slots from 73 to 110.
    virtual void write(card_info_response_8E_t& message);  // 73
    virtual void read(card_info_response_8E_t& message);  // 74
    virtual void write(physical_reel_stop_info_response_8F_t& message);  // 75
    virtual void read(physical_reel_stop_info_response_8F_t& message);  // 76
    virtual void write(legacy_bonus_win_response_90_t& message);  // 77
    virtual void read(legacy_bonus_win_response_90_t& message);  // 78
    virtual void write(remote_handpay_reset_response_94_t& message);  // 79
    virtual void read(remote_handpay_reset_response_94_t& message);  // 80
    virtual void write(send_tournament_games_played_response_95_t& message);  // 81
    virtual void read(send_tournament_games_played_response_95_t& message);  // 82
    virtual void write(send_tournament_games_won_response_96_t& message);  // 83
    virtual void read(send_tournament_games_won_response_96_t& message);  // 84
    virtual void write(send_tournament_credits_wagered_response_97_t& message);  // 85
    virtual void read(send_tournament_credits_wagered_response_97_t& message);  // 86
    virtual void write(send_tournament_credits_won_response_98_t& message);  // 87
    virtual void read(send_tournament_credits_won_response_98_t& message);  // 88
    virtual void write(send_tournament_meters_response_99_t& message);  // 89
    virtual void read(send_tournament_meters_response_99_t& message);  // 90
    virtual void write(send_legacy_bonus_meters_response_9A_t& message);  // 91
    virtual void read(send_legacy_bonus_meters_response_9A_t& message);  // 92
    virtual void write(send_enabled_features_response_A0_t& message);  // 93
    virtual void read(send_enabled_features_response_A0_t& message);  // 94
    virtual void write(send_cash_out_limit_response_A4_t& message);  // 95
    virtual void read(send_cash_out_limit_response_A4_t& message);  // 96
    virtual void write(jackpot_handpay_reset_method_response_A8_t& message);  // 97
    virtual void read(jackpot_handpay_reset_method_response_A8_t& message);  // 98
    virtual void write(multi_denom_preamble_response_B0_t& message);  // 99
    virtual void read(multi_denom_preamble_response_B0_t& message);  // 100
    virtual void write(current_player_denomination_response_B1_t& message);  // 101
    virtual void read(current_player_denomination_response_B1_t& message);  // 102
    virtual void write(enabled_player_donominations_response_B2_t& message);  // 103
    virtual void read(enabled_player_donominations_response_B2_t& message);  // 104
    virtual void write(token_denomination_response_B3_t& message);  // 105
    virtual void read(token_denomination_response_B3_t& message);  // 106
    virtual void write(send_wager_category_info_response_B4_t& message);  // 107
    virtual void read(send_wager_category_info_response_B4_t& message);  // 108
    virtual void write(send_ext_game_info_response_B5_t& message);  // 109
    virtual void read(send_ext_game_info_response_B5_t& message);  // 110
    // 111-114: the 21 poll's seed and the 21 answer's signature.
    virtual uint16_t read_signature_seed();
    // The seed and the signature go by value and without a message object, so their full range is
    // 0 to 65535 and no value is set aside to mean that there is none.
    virtual void write_signature_seed(uint16_t seed);
    // Takes no seed. A connector that works the signature out from the seed has to keep what
    // write_signature_seed gave it, and guard that state itself if several threads use the
    // connector.
    virtual uint16_t read_signature();
    // The counterpart for the side that receives the signature. It does not carry the seed either,
    // so a receiver that compares signatures must know which seed this one answers.
    virtual void write_signature(uint16_t signature);
    // 115: the 2E poll's delay.
    virtual void delay_game(uint16_t delay);
};

// The one connector the program holds; stateless, shared by every thread.
extern data_connector_t default_connector;

}  // namespace sas
