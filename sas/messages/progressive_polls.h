#pragma once
// The progressive long polls: receive one level's amount (80) or several
// (86), acknowledged and applied through the connector; the cumulative
// progressive wins of a game (83); the progressive win (84), the SAS
// progressive win (85) and several SAS progressive wins (87).
#include <cstdint>
#include <vector>

#include "sas/codec/sas_data.h"
#include "sas/messages/command_classes.h"
#include "sas/messages/message_kinds.h"
#include "sas/messages/meter_polls.h"
#include "sas/messages/whole_message_handlers.h"

namespace sas {

// A group, one of its levels and that level's amount: "group" and "level"
// u8, "amount" BCD 5.
struct progressive_level_amount_t {
    void serialize_level_amount(data_serial_t& visitor);

    uint8_t group = 0;
    uint8_t level = 0;
    uint64_t amount = 0;
};

// 80: the current amount of one level.
class receive_progressive_amount_80_t final : public sas_data_pool_t, public progressive_level_amount_t {
public:
    receive_progressive_amount_80_t() : sas_data_pool_t(0x80, true, false) {}
    void serialize(data_serial_t& visitor) override { serialize_level_amount(visitor); }
};

class receive_progressive_amount_response_80_t final : public poll_applying_ack_t<receive_progressive_amount_80_t> {
public:
    receive_progressive_amount_response_80_t() : poll_applying_ack_t(0x80) {}
};

// 83: the cumulative progressive wins of one game.
class send_cumulative_progressive_wins_83_t final : public sas_data_pool_t {
public:
    send_cumulative_progressive_wins_83_t() : sas_data_pool_t(0x83, true, false) {}
    void serialize(data_serial_t& visitor) override;

    uint16_t game_number = 0;
};

class send_cumulative_progressive_wins_response_83_t final
    : public whole_message_handlers_t<send_cumulative_progressive_wins_response_83_t, sas_data_response_t> {
public:
    send_cumulative_progressive_wins_response_83_t() : whole_message_handlers_t(0x83, true, false) {}
    // "game_number" BCD 2, "cumulative_progressive_wins" BCD 4.
    void serialize(data_serial_t& visitor) override;

    uint16_t game_number = 0;
    uint32_t cumulative_progressive_wins = 0;
};

// The answers of 84 and 85: one progressive win.
class progressive_win_response_t : public sas_data_response_t, public progressive_level_amount_t {
public:
    explicit progressive_win_response_t(uint8_t command) : sas_data_response_t(command, true, false) {}
    void serialize(data_serial_t& visitor) override { serialize_level_amount(visitor); }
};

using sas_data_pool_84_t = sas_data_pool_R_code_t<0x84>;
using sas_data_pool_85_t = sas_data_pool_R_code_t<0x85>;
using sas_data_pool_87_t = sas_data_pool_R_code_t<0x87>;

class send_progressive_win_amount_84_t final
    : public whole_message_handlers_t<send_progressive_win_amount_84_t, progressive_win_response_t> {
public:
    send_progressive_win_amount_84_t() : whole_message_handlers_t(0x84) {}
};

class send_sas_progressive_win_response_85_t final
    : public whole_message_handlers_t<send_sas_progressive_win_response_85_t, progressive_win_response_t> {
public:
    send_sas_progressive_win_response_85_t() : whole_message_handlers_t(0x85) {}
};

// The level records of 86 and 87: {level, amount}, at most eleven.
inline constexpr size_t max_progressive_levels = 11;

// 86: the amounts of several levels of one group; the records run to the
// end of the frame.
class receive_multiple_progressive_amount_86_t final : public sas_data_pool_t {
public:
    receive_multiple_progressive_amount_86_t() : sas_data_pool_t(0x86, true, true) {}
    // "group", then the list "data_element" of records "key" (u8) and
    // "value" (BCD 5).
    void serialize(data_serial_t& visitor) override;

    uint8_t group = 0;
    code_value_records_t levels;
};

class receive_multiple_progressive_amount_response_86_t final : public sas_data_responce_ack_nack_t {
public:
    receive_multiple_progressive_amount_response_86_t() : sas_data_responce_ack_nack_t(0x86) {}
    // Hands the answered poll to the connector ("query = null" before
    // "data = null").
    void write_connector() override;
};

// 87: the SAS progressive wins of several levels of one group, counted.
class send_multiple_sas_prog_win_response_87_t final
    : public whole_message_handlers_t<send_multiple_sas_prog_win_response_87_t, sas_data_response_t> {
public:
    send_multiple_sas_prog_win_response_87_t() : whole_message_handlers_t(0x87, true, true) {}
    // "group", then the list "data_element": its "count" (u8), always the
    // number of records written, whatever a script table holds under it,
    // then the records "key" and "value". Reading takes "count" records;
    // "unpack map size 1" when the frame ends before them.
    void serialize(data_serial_t& visitor) override;

    uint8_t group = 0;
    code_value_records_t wins;
};

std::vector<command_classes_t> progressive_polls_classes();

}  // namespace sas
