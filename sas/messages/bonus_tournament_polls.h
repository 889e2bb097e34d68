#pragma once
// The legacy bonus and tournament long polls: a legacy bonus pay (8A), the
// multiplied jackpot mode (8B) and the tournament mode (8C), acknowledged
// and applied through the connector; the legacy bonus win (90); one
// tournament meter of a game (95-98), all four (99), and the legacy bonus
// meters of a game (9A).
#include <cstdint>
#include <vector>

#include "sas/codec/sas_data.h"
#include "sas/messages/command_classes.h"
#include "sas/messages/game_number_poll.h"
#include "sas/messages/message_kinds.h"
#include "sas/messages/whole_message_handlers.h"

namespace sas {

// 8A: pay a legacy bonus.
class init_legacy_bonus_pay_8A_t final : public sas_data_pool_t {
public:
    init_legacy_bonus_pay_8A_t() : sas_data_pool_t(0x8A, true, false) {}
    // "bonus_amount" BCD 4, "tax_status" u8.
    void serialize(data_serial_t& visitor) override;

    uint64_t bonus_amount = 0;
    uint8_t tax_status = 0;
};

class init_legacy_bonus_pay_response_8A_t final : public poll_applying_ack_t<init_legacy_bonus_pay_8A_t> {
public:
    init_legacy_bonus_pay_response_8A_t() : poll_applying_ack_t(0x8A) {}
    // Nothing to load: the acknowledgement carries no data.
    void read_connector() override {}
};

// 8B: the multiplied jackpot mode.
class init_multiplied_jackpot_mode_8B_t final : public sas_data_pool_t {
public:
    init_multiplied_jackpot_mode_8B_t() : sas_data_pool_t(0x8B, true, false) {}
    // "minimum_win" and "maximum_win" BCD 4, then "multiplier_tax_status",
    // "enable" and "wager_type" u8.
    void serialize(data_serial_t& visitor) override;

    uint64_t minimum_win = 0;
    uint64_t maximum_win = 0;
    uint8_t multiplier_tax_status = 0;
    uint8_t enable = 0;
    uint8_t wager_type = 0;
};

class init_multiplied_jackpot_mode_response_8B_t final
    : public poll_applying_ack_t<init_multiplied_jackpot_mode_8B_t> {
public:
    init_multiplied_jackpot_mode_response_8B_t() : poll_applying_ack_t(0x8B) {}
};

// 8C: enter or leave the tournament mode of a game.
class enter_tournament_mode_8C_t final : public sas_data_pool_t {
public:
    enter_tournament_mode_8C_t() : sas_data_pool_t(0x8C, true, false) {}
    // "game_number" and "time" BCD 2, "credits" BCD 4, "pulses" u8.
    void serialize(data_serial_t& visitor) override;

    uint16_t game_number = 0;
    uint16_t time = 0;
    uint32_t credits = 0;
    uint8_t pulses = 0;
};

class enter_tournament_mode_response_8C_t final : public poll_applying_ack_t<enter_tournament_mode_8C_t> {
public:
    enter_tournament_mode_response_8C_t() : poll_applying_ack_t(0x8C) {}
};

// 90: the legacy bonus win.
using sas_data_pool_90_t = sas_data_pool_R_code_t<0x90>;

class legacy_bonus_win_response_90_t final
    : public whole_message_handlers_t<legacy_bonus_win_response_90_t, sas_data_response_t> {
public:
    legacy_bonus_win_response_90_t() : whole_message_handlers_t(0x90, true, false) {}
    // "multiplier" u8, "multiplied_win" BCD 4, "tax_status" u8, "bonus" BCD 4.
    void serialize(data_serial_t& visitor) override;

    uint8_t multiplier = 0;
    uint32_t multiplied_win = 0;
    uint8_t tax_status = 0;
    uint32_t bonus = 0;
};

using sas_data_pool_95_t = sas_data_pool_M_game_code_t<0x95>;
using sas_data_pool_96_t = sas_data_pool_M_game_code_t<0x96>;
using sas_data_pool_97_t = sas_data_pool_M_game_code_t<0x97>;
using sas_data_pool_98_t = sas_data_pool_M_game_code_t<0x98>;
using sas_data_pool_99_t = sas_data_pool_M_game_code_t<0x99>;
using sas_data_pool_9A_t = sas_data_pool_M_game_code_t<0x9A>;

// An answer of 95-9A: the game asked for, then N meters of BCD 4 under the
// names the code gives them.
template <size_t N>
class game_meters_response_t : public sas_data_response_t {
public:
    game_meters_response_t(uint8_t command, const char* const (&names)[N])
        : sas_data_response_t(command, true, false), names(names) {}

    void serialize(data_serial_t& visitor) override {
        visit_bcd(visitor, "game_number", game_number, 2);
        for (size_t i = 0; i < N; ++i)
            visit_meter(visitor, names[i], meters[i], 4);
    }

    uint16_t game_number = 0;
    uint32_t meters[N] = {};

private:
    const char* const (&names)[N];
};

// "game_count" of 95-98.
inline constexpr const char* tournament_meter_names[1] = {"game_count"};

// 95-98: one tournament meter of a game in "game_count".
template <class Self, uint8_t Code>
class tournament_meter_response_t : public whole_message_handlers_t<Self, game_meters_response_t<1>> {
public:
    tournament_meter_response_t()
        : whole_message_handlers_t<Self, game_meters_response_t<1>>(Code, tournament_meter_names) {}

    uint32_t& game_count() { return this->meters[0]; }
};

class send_tournament_games_played_response_95_t final
    : public tournament_meter_response_t<send_tournament_games_played_response_95_t, 0x95> {};
class send_tournament_games_won_response_96_t final
    : public tournament_meter_response_t<send_tournament_games_won_response_96_t, 0x96> {};
class send_tournament_credits_wagered_response_97_t final
    : public tournament_meter_response_t<send_tournament_credits_wagered_response_97_t, 0x97> {};
class send_tournament_credits_won_response_98_t final
    : public tournament_meter_response_t<send_tournament_credits_won_response_98_t, 0x98> {};

// 99: the games played, games won, credits wagered and credits won of a
// tournament game, in that order.
inline constexpr const char* tournament_meters_names[4] = {"game_count", "game_count_1", "game_credits",
                                                           "game_credits_sas"};

class send_tournament_meters_response_99_t final
    : public whole_message_handlers_t<send_tournament_meters_response_99_t, game_meters_response_t<4>> {
public:
    send_tournament_meters_response_99_t() : whole_message_handlers_t(0x99, tournament_meters_names) {}
};

// 9A: the deductible, non-deductible and wager-match legacy bonus meters.
inline constexpr const char* legacy_bonus_meters_names[3] = {"deductible", "non_deductible", "wager_match"};

class send_legacy_bonus_meters_response_9A_t final
    : public whole_message_handlers_t<send_legacy_bonus_meters_response_9A_t, game_meters_response_t<3>> {
public:
    send_legacy_bonus_meters_response_9A_t() : whole_message_handlers_t(0x9A, legacy_bonus_meters_names) {}
};

std::vector<command_classes_t> bonus_tournament_polls_classes();

}  // namespace sas
