#pragma once
// The ticketing and validation long polls: cash out ticket information (3D),
// secure enhanced validation ID (4C), enhanced validation information (4D),
// pending cashout (57), validation number (58), ticket validation data (70),
// redeem ticket (71), extended validation status (7B), extended ticket data
// (7C) and ticket data (7D). Validation numbers, statuses and amounts (in
// cents) come from and go to the connector, or the script that builds the
// answer.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sas/codec/sas_data.h"
#include "sas/messages/command_classes.h"
#include "sas/messages/whole_message_handlers.h"
#include "sas/messages/data_elements.h"
#include "sas/messages/field_copy.h"
#include "sas/messages/message_kinds.h"

namespace sas {

using sas_data_pool_3D_t = sas_data_pool_R_code_t<0x3D>;
using sas_data_pool_57_t = sas_data_pool_R_code_t<0x57>;
using sas_data_pool_70_t = sas_data_pool_R_code_t<0x70>;

// 3D: the last cash out ticket.
class cash_out_ticket_info_3D_t final : public whole_message_handlers_t<cash_out_ticket_info_3D_t, sas_data_response_t> {
public:
    cash_out_ticket_info_3D_t() : whole_message_handlers_t(0x3D, true, false) {}
    void serialize(data_serial_t& visitor) override;

    uint32_t validation_number = 0;  // BCD 4
    uint64_t ticket_amount = 0;      // BCD 5
};

// 4C: the machine's validation ID and the next sequence number, 24 bits
// each; the answer reports the pair in force.
struct secure_validation_ids_t {
    uint32_t machine_id = 0;  // "machine_ID"
    uint32_t sequence_number = 0;

    void serialize(data_serial_t& visitor);
};

class set_secure_validation_4C_t final : public sas_data_pool_t {
public:
    set_secure_validation_4C_t() : sas_data_pool_t(0x4C, true, false) {}
    void serialize(data_serial_t& visitor) override { ids.serialize(visitor); }

    secure_validation_ids_t ids;
};

class set_secure_validation_response_4C_t final : public exchanged_answer_t<set_secure_validation_response_4C_t> {
public:
    set_secure_validation_response_4C_t() : exchanged_answer_t(0x4C) {}
    void serialize(data_serial_t& visitor) override { ids.serialize(visitor); }

    secure_validation_ids_t ids;
};

// 4D: one validation record, chosen by the poll's function code.
class send_enhanced_validation_4D_t final : public sas_data_pool_t {
public:
    send_enhanced_validation_4D_t() : sas_data_pool_t(0x4D, true, false) {}
    void serialize(data_serial_t& visitor) override;

    uint8_t function_code = 0;
};

class send_enhanced_validation_response_4D_t final : public exchanged_answer_t<send_enhanced_validation_response_4D_t> {
public:
    send_enhanced_validation_response_4D_t() : exchanged_answer_t(0x4D) {}
    void serialize(data_serial_t& visitor) override;

    uint8_t validation_type = 0;
    uint8_t index_number = 0;
    uint32_t date = 0;                // BCD 4
    uint32_t time = 0;                // BCD 3
    uint64_t validation_number = 0;   // BCD 8
    uint64_t amount = 0;              // BCD 5
    uint16_t ticket_number = 0;
    uint8_t validation_system_id = 0;  // "validation_system_ID", a plain byte here
    uint32_t expiration = 0;           // BCD 4
    uint16_t pool_id = 0;              // "pool_ID"
};

// 57: the cashout waiting for a validation number.
class pending_cashout_info_response_57_t final : public whole_message_handlers_t<pending_cashout_info_response_57_t, sas_data_response_t> {
public:
    pending_cashout_info_response_57_t() : whole_message_handlers_t(0x57, true, false) {}
    void serialize(data_serial_t& visitor) override;

    uint8_t cashout_type = 0;
    uint64_t cashout_amount = 0;  // BCD 5
};

// 58: the validation number the host gives that cashout.
class receive_validation_number_58_t final : public sas_data_pool_t {
public:
    receive_validation_number_58_t() : sas_data_pool_t(0x58, true, false) {}
    void serialize(data_serial_t& visitor) override;

    uint8_t validation_system_id = 0;  // "validation_system_ID", BCD 1 here
    uint64_t validation_number = 0;    // BCD 8
};

class receive_validation_number_response_58_t final
    : public whole_message_handlers_t<receive_validation_number_response_58_t, sas_data_response_t> {
public:
    receive_validation_number_response_58_t() : whole_message_handlers_t(0x58, true, false) {}
    void serialize(data_serial_t& visitor) override;

    uint8_t status = 0;
};

// 70: the ticket in the acceptor, its data to the end of the frame.
inline constexpr int max_ticket_validation_data = 32;

class ticket_validation_data_response_70_t final : public whole_message_handlers_t<ticket_validation_data_response_70_t, sas_data_response_t> {
public:
    ticket_validation_data_response_70_t() : whole_message_handlers_t(0x70, true, true) {}
    void serialize(data_serial_t& visitor) override;

    uint8_t ticket_status = 0;
    uint64_t ticket_amount = 0;  // BCD 5
    uint8_t parsing_code = 0;
    std::string validation_data;  // up to 32 bytes, no length byte
};

// 71: redeem a ticket. Only parsing code 0 (eighteen BCD digits of
// validation data) is known; any other stops the field list with
// "pool 71" (poll) or "response 71" (answer), in both directions.
class redeem_ticket_71_t final : public sas_data_pool_t {
public:
    redeem_ticket_71_t() : sas_data_pool_t(0x71, true, true) {}
    void serialize(data_serial_t& visitor) override;

    uint8_t transfer_code = 0;
    uint64_t transfer_amount = 0;  // BCD 5
    uint8_t parsing_code = 0;
    uint64_t validation_data = 0;        // BCD 9
    uint32_t restricted_expiration = 0;  // BCD 4
    uint16_t pool_id = 0;                // "pool_ID"
};

class redeem_ticket_response_71_t final : public whole_message_handlers_t<redeem_ticket_response_71_t, sas_data_response_t> {
public:
    redeem_ticket_response_71_t() : whole_message_handlers_t(0x71, true, true) {}
    void serialize(data_serial_t& visitor) override;

    uint8_t machine_status = 0;
    uint64_t transfer_amount = 0;  // BCD 5
    uint8_t parsing_code = 0;
    uint64_t validation_data = 0;  // BCD 9
};

// 7B: the extended validation settings and the expirations of tickets.
class aft_set_extended_validation_status_7B_t final : public sas_data_pool_t {
public:
    aft_set_extended_validation_status_7B_t() : sas_data_pool_t(0x7B, true, true) {}
    void serialize(data_serial_t& visitor) override;

    uint16_t control_mask = 0;
    uint16_t status_bit_control_states = 0;
    uint16_t cashable_ticket_and_receipt_expiration = 0;  // BCD 2 each
    uint16_t restricted_ticket_default_expiration = 0;
};

class aft_set_extended_validation_status_response_7B_t final
    : public whole_message_handlers_t<aft_set_extended_validation_status_response_7B_t, sas_data_response_t> {
public:
    aft_set_extended_validation_status_response_7B_t() : whole_message_handlers_t(0x7B, true, true) {}
    void serialize(data_serial_t& visitor) override;

    uint32_t asset_number = 0;
    uint16_t status_bits = 0;
    uint16_t cashable_ticket_and_receipt_expiration = 0;  // BCD 2 each
    uint16_t restricted_ticket_default_expiration = 0;
};

// 7C: extended ticket texts, at most five of up to 40 bytes.
inline constexpr data_elements_limit_t extended_ticket_data_limit{5, 40};

class aft_set_extended_ticket_data_7C_t final : public sas_data_pool_t {
public:
    aft_set_extended_ticket_data_7C_t() : sas_data_pool_t(0x7C, true, true) {}
    void serialize(data_serial_t& visitor) override;

    data_elements_t data_element;
};

// The answers of 7C and 7D: one status byte.
template <class Self>
class ticket_data_status_response_t : public whole_message_handlers_t<Self, sas_data_response_t> {
public:
    explicit ticket_data_status_response_t(uint8_t command) : whole_message_handlers_t<Self, sas_data_response_t>(command, true, false) {}
    void serialize(data_serial_t& visitor) override {
        visit_bin8(visitor, "ticket_data_status_flag", ticket_data_status_flag);
    }

    uint8_t ticket_data_status_flag = 0;
};

class aft_set_extended_ticket_data_response_7C_t final
    : public ticket_data_status_response_t<aft_set_extended_ticket_data_response_7C_t> {
public:
    aft_set_extended_ticket_data_response_7C_t() : ticket_data_status_response_t(0x7C) {}
};

// 7D: the texts of the tickets (host, location, two address lines), each
// optional and written only when held; a 7D poll may be empty.
class set_ticket_data_long_7D_t final : public sas_data_pool_t {
public:
    set_ticket_data_long_7D_t() : sas_data_pool_t(0x7D, true, true) {}
    void serialize(data_serial_t& visitor) override;

    std::optional<uint16_t> host_id;  // "host_ID"
    std::optional<std::string> location_data;  // up to 40 bytes each
    std::optional<std::string> address_1_data;
    std::optional<std::string> address_2_data;
};

class set_ticket_data_long_response_7D_t final : public ticket_data_status_response_t<set_ticket_data_long_response_7D_t> {
public:
    set_ticket_data_long_response_7D_t() : ticket_data_status_response_t(0x7D) {}
};

std::vector<command_classes_t> ticket_polls_classes();

}  // namespace sas
