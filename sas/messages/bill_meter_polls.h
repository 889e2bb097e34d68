#pragma once
// The bill, coin and hopper long polls: the single-meter answers of the bill
// acceptor, the coin acceptor and the stacker (31-3C, 3E-47, 49, 4A), the
// last accepted bill (48), the hopper status (4F) and the validation meters
// (50).
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "sas/codec/sas_data.h"
#include "sas/messages/command_classes.h"
#include "sas/messages/message_kinds.h"
#include "sas/messages/meter_polls.h"

namespace sas {

// The one field "meter_bill_1" of the answer of a single-meter code of this
// family; empty for any other code.
std::span<const meter_field_t> bill_meter_field_of(uint8_t code);

// The answer of one single-meter code: one machine-wide meter, BCD 4.
template <uint8_t Code>
class sas_data_response_bill_meter_t final : public meter_fields_response_t {
public:
    sas_data_response_bill_meter_t() : meter_fields_response_t(Code, bill_meter_field_of(Code)) {}
};

using sas_data_pool_31_t = sas_data_pool_R_code_t<0x31>;
using sas_data_response_31_t = sas_data_response_bill_meter_t<0x31>;
using sas_data_pool_3A_t = sas_data_pool_R_code_t<0x3A>;
using sas_data_response_3A_t = sas_data_response_bill_meter_t<0x3A>;
using sas_data_pool_48_t = sas_data_pool_R_code_t<0x48>;
using sas_data_pool_4F_t = sas_data_pool_R_code_t<0x4F>;

// 48: the last bill accepted and how many of its kind were.
class last_accept_bill_info_48_t final : public sas_data_response_t {
public:
    last_accept_bill_info_48_t() : sas_data_response_t(0x48, true, false) {}

    // "country_code" BCD 1, "denomination_code" BCD 1, "bill_meter" BCD 4.
    void serialize(data_serial_t& visitor) override;
    void read_connector() override;
    void write_connector() override;

    uint8_t country_code = 0;
    uint8_t denomination_code = 0;
    uint32_t bill_meter = 0;
};

// 4F: the hopper's status and fill, and its level when the machine gives it.
class current_hopper_status_response_4F_t final : public sas_data_response_t {
public:
    current_hopper_status_response_4F_t() : sas_data_response_t(0x4F, true, true) {}

    // "status" u8, "full" u8, then "Level" BCD 4 only when held (written)
    // or when bytes are left before the CRC (read).
    void serialize(data_serial_t& visitor) override;
    // Both hand the answer to the connector's one hopper operation.
    void read_connector() override;
    void write_connector() override;

    uint8_t status = 0;
    uint8_t full = 0;  // percent
    std::optional<uint32_t> level;
};

// 50: the validation meters of one validation type.
class send_validation_meters_50_t final : public sas_data_pool_t {
public:
    send_validation_meters_50_t() : sas_data_pool_t(0x50, true, false) {}
    // "validation_type" u8.
    void serialize(data_serial_t& visitor) override;

    uint8_t validation_type = 0;
};

class send_validation_meters_response_50_t final : public sas_data_response_t {
public:
    send_validation_meters_response_50_t() : sas_data_response_t(0x50, true, false) {}

    // "validation_type" u8, "total_validations" BCD 4, "cumulative_amount"
    // BCD 5.
    void serialize(data_serial_t& visitor) override;
    void read_connector() override;
    void write_connector() override;

    uint8_t validation_type = 0;
    uint32_t total_validations = 0;
    uint64_t cumulative_amount = 0;
};

std::vector<command_classes_t> bill_meter_polls_classes();

}  // namespace sas
