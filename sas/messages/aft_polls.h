#pragma once
// The account-based funds transfer (AFT) long polls: transfer funds (72),
// register the gaming machine (73), game lock and status (74), receipt data
// (75) and custom ticket data (76). The messages carry transfer codes,
// statuses, amounts (in cents), keys and lock codes; whether a transfer is
// taken, and the state the answers report, is the connector's business (or
// the script's that builds the answer).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sas/codec/sas_data.h"
#include "sas/messages/command_classes.h"
#include "sas/messages/whole_message_handlers.h"
#include "sas/messages/data_elements.h"

namespace sas {

// The optional fields that a 72 request and its answer both carry, in this
// order: "transfer_type", the three amounts, "transfer_flags",
// "asset_number".
struct aft_transfer_amounts_t {
    std::optional<uint8_t> transfer_type;
    std::optional<uint64_t> cashable_amount;  // BCD 5 each
    std::optional<uint64_t> restricted_amount;
    std::optional<uint64_t> nonrestricted_amount;
    std::optional<uint8_t> transfer_flags;
    std::optional<uint32_t> asset_number;

    void serialize(data_serial_t& visitor);
};

// 72: a transfer request. Every field after "transfer_code" is optional and
// written only when held; "lock_timeout" goes only with "transfer_flags"
// bit 0x10 set.
class aft_transfer_init_72_t final : public sas_data_pool_t {
public:
    aft_transfer_init_72_t() : sas_data_pool_t(0x72, true, true) {}
    void serialize(data_serial_t& visitor) override;

    // The "transfer_flags" bit that brings "lock_timeout" along.
    static constexpr uint8_t lock_after_transfer = 0x10;

    uint8_t transfer_code = 0;
    std::optional<uint8_t> transaction_index;
    aft_transfer_amounts_t transfer;
    std::optional<std::string> registration_key;  // exactly 20 bytes
    std::optional<std::string> transaction_id;    // 1 to 20 bytes
    std::optional<uint32_t> expiration;           // BCD 4
    std::optional<uint16_t> pool_id;
    std::optional<std::string> receipt_data;  // up to 200 bytes
    std::optional<uint16_t> lock_timeout;     // BCD 2
};

// 72 answer: the transfer's state; the connector reaches the request
// through query.
class aft_transfer_inter_response_72_t final : public whole_message_handlers_t<aft_transfer_inter_response_72_t, sas_data_response_t> {
public:
    aft_transfer_inter_response_72_t() : whole_message_handlers_t(0x72, true, true) {}
    void serialize(data_serial_t& visitor) override;

    uint8_t transaction_buffer_position = 0;
    uint8_t transfer_status = 0;
    std::optional<uint8_t> receipt_status;
    aft_transfer_amounts_t transfer;
    std::optional<std::string> transaction_id;  // "transaction_ID", 1 to 20 bytes
    std::optional<uint32_t> transaction_date;   // BCD 4
    std::optional<uint32_t> transaction_time;   // BCD 3
    std::optional<uint32_t> expiration;         // BCD 4
    std::optional<uint16_t> pool_id;            // "pool_ID"
    // BCD with a length byte, up to nine bytes.
    std::optional<uint64_t> cumulative_cashable_amount_meter;
    std::optional<uint64_t> cumulative_restricted_amount_meter;
    std::optional<uint64_t> cumulative_nonrestricted_amount_meter;
};

// 73: register (or unregister) the gaming machine.
class aft_register_machine_73_t final : public sas_data_pool_t {
public:
    aft_register_machine_73_t() : sas_data_pool_t(0x73, true, true) {}
    void serialize(data_serial_t& visitor) override;

    uint8_t reg_code = 0;
    std::optional<uint32_t> asset_number;
    std::optional<std::string> reg_key;  // exactly 20 bytes
    std::optional<uint32_t> pos_id;
};

class aft_register_machine_response_73_t final : public whole_message_handlers_t<aft_register_machine_response_73_t, sas_data_response_t> {
public:
    aft_register_machine_response_73_t() : whole_message_handlers_t(0x73, true, true) {}
    void serialize(data_serial_t& visitor) override;

    uint8_t reg_status = 0;
    uint32_t asset_number = 0;
    std::string reg_key;  // exactly 20 bytes
    uint32_t pos_id = 0;
};

// 74: lock the game for a transfer, or ask its AFT state.
class aft_lock_74_t final : public sas_data_pool_t {
public:
    aft_lock_74_t() : sas_data_pool_t(0x74, true, false) {}
    void serialize(data_serial_t& visitor) override;

    uint8_t lock_code = 0;
    uint8_t transfer_condition = 0;
    uint16_t lock_timeout = 0;  // BCD 2
};

class aft_lock_response_74_t final : public whole_message_handlers_t<aft_lock_response_74_t, sas_data_response_t> {
public:
    aft_lock_response_74_t() : whole_message_handlers_t(0x74, true, true) {}
    void serialize(data_serial_t& visitor) override;

    uint32_t asset_number = 0;
    uint8_t lock_status = 0;
    uint8_t available_transfers = 0;
    uint8_t host_cashout_status = 0;
    uint8_t aft_status = 0;
    uint8_t max_buffer_index = 0;
    uint64_t current_cashable_amount = 0;  // BCD 5 each
    uint64_t current_restricted_amount = 0;
    uint64_t current_nonrestricted_amount = 0;
    uint64_t gaming_machine_transfer_limit = 0;
    uint32_t restricted_expiration = 0;  // BCD 4
    uint16_t restricted_pool_id = 0;
};

// 75: texts for the transfer receipts, at most eleven of up to 22 bytes.
inline constexpr data_elements_limit_t receipt_data_limit{11, 22};

class aft_set_receipt_data_75_t final : public sas_data_pool_t {
public:
    aft_set_receipt_data_75_t() : sas_data_pool_t(0x75, true, true) {}
    void serialize(data_serial_t& visitor) override;

    data_elements_t data_element;
};

class aft_set_receipt_data_response_75_t final : public sas_data_responce_ack_nack_t {
public:
    aft_set_receipt_data_response_75_t() : sas_data_responce_ack_nack_t(0x75) {}
    // Hands the answered poll to the connector ("query = null" before
    // "data = null").
    void write_connector() override;
};

// 76: custom ticket texts, at most eleven of up to 40 bytes; the answer
// lists the element codes the machine took.
inline constexpr data_elements_limit_t custom_ticket_data_limit{11, 40};

class aft_set_ticket_data_76_t final : public sas_data_pool_t {
public:
    aft_set_ticket_data_76_t() : sas_data_pool_t(0x76, true, true) {}
    void serialize(data_serial_t& visitor) override;

    uint8_t clear_all = 0;
    data_elements_t data_element;
};

class aft_set_ticket_data_response_76_t final : public whole_message_handlers_t<aft_set_ticket_data_response_76_t, sas_data_response_t> {
public:
    aft_set_ticket_data_response_76_t() : whole_message_handlers_t(0x76, true, true) {}
    void serialize(data_serial_t& visitor) override;

    std::vector<uint8_t> data_element;  // element codes ("key")
};

std::vector<command_classes_t> aft_polls_classes();

}  // namespace sas
