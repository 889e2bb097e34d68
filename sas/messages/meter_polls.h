#pragma once
// The basic meter long polls 0F to 2F: the single-meter polls (10-17, 1A,
// 20, 2A-2C), the multi-meter polls (0F, 18, 19, 1C, 1E), handpay
// information (1B), hand paid cancelled credits of a game (2D), delay game
// (2E) and the selected meters of a game (2F).
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "sas/codec/sas_data.h"
#include "sas/messages/message_kinds.h"

namespace sas {

using sas_data_pool_0F_t = sas_data_pool_R_code_t<0x0F>;
using sas_data_pool_10_t = sas_data_pool_R_code_t<0x10>;
using sas_data_pool_11_t = sas_data_pool_R_code_t<0x11>;
using sas_data_pool_12_t = sas_data_pool_R_code_t<0x12>;
using sas_data_pool_13_t = sas_data_pool_R_code_t<0x13>;
using sas_data_pool_14_t = sas_data_pool_R_code_t<0x14>;
using sas_data_pool_15_t = sas_data_pool_R_code_t<0x15>;
using sas_data_pool_16_t = sas_data_pool_R_code_t<0x16>;
using sas_data_pool_17_t = sas_data_pool_R_code_t<0x17>;
using sas_data_pool_18_t = sas_data_pool_R_code_t<0x18>;
using sas_data_pool_19_t = sas_data_pool_R_code_t<0x19>;
using sas_data_pool_1A_t = sas_data_pool_R_code_t<0x1A>;
using sas_data_pool_1B_t = sas_data_pool_R_code_t<0x1B>;
using sas_data_pool_1C_t = sas_data_pool_R_code_t<0x1C>;
using sas_data_pool_1E_t = sas_data_pool_R_code_t<0x1E>;
using sas_data_pool_20_t = sas_data_pool_R_code_t<0x20>;
using sas_data_pool_2A_t = sas_data_pool_R_code_t<0x2A>;
using sas_data_pool_2B_t = sas_data_pool_R_code_t<0x2B>;
using sas_data_pool_2C_t = sas_data_pool_R_code_t<0x2C>;

// One field of a meter answer: its name, the meter it carries and its BCD
// width on the wire.
struct meter_field_t {
    const char* name;
    uint16_t meter;
    uint8_t width;
};

// An answer that is a fixed list of machine-wide meters, each BCD. A field
// narrower than the meter's value (the 2-byte fields of 18) keeps the value
// modulo 10^(2 * width).
class meter_fields_response_t : public sas_data_response_t {
public:
    meter_fields_response_t(uint8_t command, std::span<const meter_field_t> fields)
        : sas_data_response_t(command, true, false), fields(fields) {}

    void serialize(data_serial_t& visitor) override;
    // One read_meter / write_meter per field in wire order; the first
    // failure throws and the fields before it keep what they got.
    void read_connector() override;
    void write_connector() override;

    const std::span<const meter_field_t> fields;
    uint64_t values[8] = {};  // in the order of fields
};

// The fields of the meter answer of a code; empty for any other code.
std::span<const meter_field_t> meter_fields_of(uint8_t code);

template <uint8_t Code>
class sas_data_response_meters_t final : public meter_fields_response_t {
public:
    sas_data_response_meters_t() : meter_fields_response_t(Code, meter_fields_of(Code)) {}
};

using sas_data_response_0F_t = sas_data_response_meters_t<0x0F>;
using sas_data_response_10_t = sas_data_response_meters_t<0x10>;
using sas_data_response_11_t = sas_data_response_meters_t<0x11>;
using sas_data_response_12_t = sas_data_response_meters_t<0x12>;
using sas_data_response_13_t = sas_data_response_meters_t<0x13>;
using sas_data_response_14_t = sas_data_response_meters_t<0x14>;
using sas_data_response_15_t = sas_data_response_meters_t<0x15>;
using sas_data_response_16_t = sas_data_response_meters_t<0x16>;
using sas_data_response_17_t = sas_data_response_meters_t<0x17>;
using sas_data_response_18_t = sas_data_response_meters_t<0x18>;
using sas_data_response_19_t = sas_data_response_meters_t<0x19>;
using sas_data_response_1A_t = sas_data_response_meters_t<0x1A>;
using sas_data_response_1C_t = sas_data_response_meters_t<0x1C>;
using sas_data_response_1E_t = sas_data_response_meters_t<0x1E>;
using sas_data_response_20_t = sas_data_response_meters_t<0x20>;
using sas_data_response_2A_t = sas_data_response_meters_t<0x2A>;
using sas_data_response_2B_t = sas_data_response_meters_t<0x2B>;
using sas_data_response_2C_t = sas_data_response_meters_t<0x2C>;

// 1B: the handpay in progress, then ten filler bytes that the message does
// not keep (written as the one value the visitor gives the first of them).
class handpay_info_1B_t final : public sas_data_response_t {
public:
    handpay_info_1B_t() : sas_data_response_t(0x1B, true, false) {}

    void serialize(data_serial_t& visitor) override;
    void read_connector() override;
    void write_connector() override;

    uint8_t progressive_group = 0;
    uint8_t level = 0;
    uint64_t amount = 0;  // BCD 5
    uint16_t partial_pay_amount = 0;
    uint8_t reset_id = 0;  // "Reset_ID"
};

// 2D: total hand paid cancelled credits of one game.
class total_hand_paid_cancelled_credits_2D_t final : public sas_data_pool_t {
public:
    total_hand_paid_cancelled_credits_2D_t() : sas_data_pool_t(0x2D, true, false) {}
    void serialize(data_serial_t& visitor) override;

    uint16_t game_number = 0;
};

class total_hand_paid_cancelled_credits_response_2D_t final : public sas_data_response_t {
public:
    total_hand_paid_cancelled_credits_response_2D_t() : sas_data_response_t(0x2D, true, false) {}

    void serialize(data_serial_t& visitor) override;
    // Takes the game number of its poll, then meter 0003 of that game.
    void read_connector() override;
    void write_connector() override;

    uint16_t game_number = 0;
    uint64_t hand_paid_credits = 0;
};

// 2E: delay game, acknowledged.
class delay_game_2E_t final : public sas_data_pool_t {
public:
    delay_game_2E_t() : sas_data_pool_t(0x2E, true, false) {}
    void serialize(data_serial_t& visitor) override;

    uint16_t delay = 0;  // u16, low byte first
};

class delay_game_response_2E_t final : public sas_data_responce_ack_nack_t {
public:
    delay_game_response_2E_t() : sas_data_responce_ack_nack_t(0x2E) {}
    // Passes the poll's delay to the connector.
    void write_connector() override;
};

// 2F: selected meters of game n, at most ten.
inline constexpr size_t max_meters_for_game = 10;

class meters_for_game_2F_t final : public sas_data_pool_t {
public:
    meters_for_game_2F_t() : sas_data_pool_t(0x2F, true, true) {}
    // "game_number", then the list "game_meter" of "meter_code" items;
    // "pack vector size" / "unpack vector size" beyond ten.
    void serialize(data_serial_t& visitor) override;

    uint16_t game_number = 0;
    std::vector<uint8_t> meter_codes;
};

// The in-memory list of {code, value} records: the meters asked for here,
// the progressive levels of 86 and 87.
using code_value_records_t = std::vector<std::pair<uint8_t, uint64_t>>;
using meter_records_t = code_value_records_t;

class meters_for_game_response_2F_t final : public sas_data_response_t {
public:
    meters_for_game_response_2F_t() : sas_data_response_t(0x2F, true, true) {}

    // "game_number", then the list "game_meter" of records "meter_code" and
    // "meter_value", the value BCD of the meter dictionary's size for the
    // code ("meter not found" for a code it lacks).
    void serialize(data_serial_t& visitor) override;
    // Answers each code of the poll in order; a meter that fails is left out.
    void read_connector() override;
    // Stores every record; the first failure throws.
    void write_connector() override;

    uint16_t game_number = 0;
    meter_records_t meters;
};

}  // namespace sas
