#pragma once
// The long polls of the machine's features, limits and handpays: the card
// information (8E), the physical reel stops (8F), a remote handpay reset
// (94), the enabled features (A0) and the cash out limit (A4) of a game,
// the jackpot handpay reset method (A8) and the game auto rebet (AA).
#include <cstdint>
#include <vector>

#include "sas/codec/sas_data.h"
#include "sas/messages/command_classes.h"
#include "sas/messages/game_number_poll.h"
#include "sas/messages/message_kinds.h"
#include "sas/messages/whole_message_handlers.h"

namespace sas {

using sas_data_pool_8E_t = sas_data_pool_R_code_t<0x8E>;
using sas_data_pool_8F_t = sas_data_pool_R_code_t<0x8F>;
using sas_data_pool_A0_t = sas_data_pool_M_game_code_t<0xA0>;
using sas_data_pool_A4_t = sas_data_pool_M_game_code_t<0xA4>;

// 8E: the type of the hand and its five cards.
class card_info_response_8E_t final : public whole_message_handlers_t<card_info_response_8E_t, sas_data_response_t> {
public:
    card_info_response_8E_t() : whole_message_handlers_t(0x8E, true, false) {}
    // "hand_type", then "hand_0" to "hand_4", u8 each.
    void serialize(data_serial_t& visitor) override;

    uint8_t hand_type = 0;
    uint8_t hand[5] = {};
};

// 8F: the stop positions of reels 0 to 8.
class physical_reel_stop_info_response_8F_t final
    : public whole_message_handlers_t<physical_reel_stop_info_response_8F_t, sas_data_response_t> {
public:
    physical_reel_stop_info_response_8F_t() : whole_message_handlers_t(0x8F, true, false) {}
    // "stops_0" to "stops_8", u8 each.
    void serialize(data_serial_t& visitor) override;

    uint8_t stops[9] = {};
};

// 94: reset the handpay; the answer carries the result.
class remote_handpay_reset_94_t final : public sas_data_pool_t {
public:
    remote_handpay_reset_94_t() : sas_data_pool_t(0x94, true, false) {}
};

class remote_handpay_reset_response_94_t final
    : public whole_message_handlers_t<remote_handpay_reset_response_94_t, sas_data_response_t> {
public:
    remote_handpay_reset_response_94_t() : whole_message_handlers_t(0x94, true, false) {}
    // "reset_code", u8.
    void serialize(data_serial_t& visitor) override;

    uint8_t reset_code = 0;
};

// A0: three feature bytes of a game and three reserved bytes, all visited
// under the empty name (so a script table's one number fills all three).
class send_enabled_features_response_A0_t final
    : public whole_message_handlers_t<send_enabled_features_response_A0_t, sas_data_response_t> {
public:
    send_enabled_features_response_A0_t() : whole_message_handlers_t(0xA0, true, false) {}
    // "game_number" BCD 2, "features_1" to "features_3" u8, "" u8 three times.
    void serialize(data_serial_t& visitor) override;

    uint16_t game_number = 0;
    uint8_t features[3] = {};
    uint8_t reserved[3] = {};
};

// A4: the cash out limit of a game.
class send_cash_out_limit_response_A4_t final
    : public whole_message_handlers_t<send_cash_out_limit_response_A4_t, sas_data_response_t> {
public:
    send_cash_out_limit_response_A4_t() : whole_message_handlers_t(0xA4, true, false) {}
    // "game_number" and "cash_out_limit", BCD 2 each.
    void serialize(data_serial_t& visitor) override;

    uint16_t game_number = 0;
    uint16_t cash_out_limit = 0;
};

// A8: how a jackpot handpay is to be reset; the answer carries the machine's
// code for it.
class jackpot_handpay_reset_method_A8_t final : public sas_data_pool_t {
public:
    jackpot_handpay_reset_method_A8_t() : sas_data_pool_t(0xA8, true, false) {}
    // "reset_method", BCD 1.
    void serialize(data_serial_t& visitor) override;

    uint8_t reset_method = 0;
};

class jackpot_handpay_reset_method_response_A8_t final
    : public whole_message_handlers_t<jackpot_handpay_reset_method_response_A8_t, sas_data_response_t> {
public:
    jackpot_handpay_reset_method_response_A8_t() : whole_message_handlers_t(0xA8, true, false) {}
    // "ack_code", u8.
    void serialize(data_serial_t& visitor) override;

    uint8_t ack_code = 0;
};

// AA: game auto rebet on (any "enable" but 0) or off.
class enable_game_auto_rebet_AA_t final : public sas_data_pool_t {
public:
    enable_game_auto_rebet_AA_t() : sas_data_pool_t(0xAA, true, false) {}
    // "enable", BCD 1.
    void serialize(data_serial_t& visitor) override;

    uint8_t enable = 0;
};

class enable_game_auto_rebet_response_AA_t final : public sas_data_responce_ack_nack_t {
public:
    enable_game_auto_rebet_response_AA_t() : sas_data_responce_ack_nack_t(0xAA) {}
    // Orders AA01 (on) or AA00 (off) as the answered poll asks
    // ("query = null" before "data = null").
    void write_connector() override;
};

std::vector<command_classes_t> feature_polls_classes();

}  // namespace sas
