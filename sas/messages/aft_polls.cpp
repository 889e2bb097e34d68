/*
 * Lays out the account-based transfer long polls 72 to 76 and their answers as ordered visits of
 * named fields, and pairs the classes by code for the command table. The same serialize serves
 * writing and reading, so the order of the visits is the order of the bytes on the wire. Optional
 * fields leave no bytes when unset, while the answers of 73 and 74 have a fixed layout. The answer
 * to 75 has no fields here and passes the poll it answers to the connector instead.
 */
#include "sas/messages/aft_polls.h"

#include "sas/codec/data_connector.h"
#include "sas/messages/field_copy.h"

namespace sas {

void aft_transfer_amounts_t::serialize(data_serial_t& visitor) {
    visitor.serialize_optional_u8("transfer_type", transfer_type);
    visitor.serialize_optional_bcd5("cashable_amount", cashable_amount);
    visitor.serialize_optional_bcd5("restricted_amount", restricted_amount);
    visitor.serialize_optional_bcd5("nonrestricted_amount", nonrestricted_amount);
    visitor.serialize_optional_u8("transfer_flags", transfer_flags);
    // This field is a uint32_t, so the codec is given as a member pointer: bin32 takes four binary
    // bytes, where the amounts above are BCD.
    visit_optional(visitor, "asset_number", asset_number, &data_serial_t::bin32);
}

// An unset field is skipped without a filler, so fill the optional fields from the front: setting
// a later one while an earlier one is empty puts its bytes where a reader expects the earlier one.
void aft_transfer_init_72_t::serialize(data_serial_t& visitor) {
    visit_bin8(visitor, "transfer_code", transfer_code);
    visitor.serialize_optional_u8("transaction_index", transaction_index);
    // Has to come before "lock_timeout", because reading fills transfer_flags here and the last
    // step tests them. Flags of 0x13 give 0x13 & 0x10 = 0x10 and the timeout is visited; flags of
    // 0x03 give 0 and a held timeout is not written.
    transfer.serialize(visitor);
    visit_optional_ascii(visitor, "registration_key", registration_key, 20);
    // The two numbers are the longest and the shortest length: 1 to 20 bytes here, 0 to 200 for
    // "receipt_data", which may thus be held and still be empty.
    visitor.serialize_optional_string("transaction_id", transaction_id, 20, 1);
    visit_optional(visitor, "expiration", expiration, &data_serial_t::bcd4);
    visit_optional(visitor, "pool_id", pool_id, &data_serial_t::bin16);
    visitor.serialize_optional_string("receipt_data", receipt_data, 200, 0);
    // Decided on the flags as visited, so a reader asks for the timeout
    // exactly when the frame's flags announce it.
    if (transfer.transfer_flags && (*transfer.transfer_flags & lock_after_transfer))
        visit_optional(visitor, "lock_timeout", lock_timeout, &data_serial_t::bcd2);
}

void aft_transfer_inter_response_72_t::serialize(data_serial_t& visitor) {
    visit_bin8(visitor, "transaction_buffer_position", transaction_buffer_position);
    visit_bin8(visitor, "transfer_status", transfer_status);
    visitor.serialize_optional_u8("receipt_status", receipt_status);
    transfer.serialize(visitor);
    // The answer spells this name and "pool_ID" differently from the request's "transaction_id"
    // and "pool_id"; the visitor gets the names as written, so keep each spelling.
    visitor.serialize_optional_string("transaction_ID", transaction_id, 20, 1);
    visit_optional(visitor, "transaction_date", transaction_date, &data_serial_t::bcd4);
    visit_optional(visitor, "transaction_time", transaction_time, &data_serial_t::bcd3);
    visit_optional(visitor, "expiration", expiration, &data_serial_t::bcd4);
    visit_optional(visitor, "pool_ID", pool_id, &data_serial_t::bin16);
    // The machine's running totals, as many BCD bytes as their digits need.
    const auto cumulative = [&](const char* name, std::optional<uint64_t>& meter) {
        // Nine BCD bytes hold 18 digits, the most a meter can carry here. A value of 12345 has
        // five digits and takes three bytes, 01 23 45, after its length byte.
        visitor.serialize_optional(name, meter, [&](uint64_t& value) { visitor.bcd_n(name, value, 9, 0); });
    };
    cumulative("cumulative_cashable_amount_meter", cumulative_cashable_amount_meter);
    cumulative("cumulative_restricted_amount_meter", cumulative_restricted_amount_meter);
    cumulative("cumulative_nonrestricted_amount_meter", cumulative_nonrestricted_amount_meter);
}

void aft_register_machine_73_t::serialize(data_serial_t& visitor) {
    visit_bin8(visitor, "reg_code", reg_code);
    visit_optional(visitor, "asset_number", asset_number, &data_serial_t::bin32);
    visit_optional_ascii(visitor, "reg_key", reg_key, 20);
    visit_optional(visitor, "pos_id", pos_id, &data_serial_t::bin32);
}

// Nothing is optional here, unlike in the poll. reg_key starts empty although its field is exactly
// 20 bytes, so it has to be filled before the answer is written.
void aft_register_machine_response_73_t::serialize(data_serial_t& visitor) {
    visit_bin8(visitor, "reg_status", reg_status);
    visit_as(visitor, "asset_number", asset_number, &data_serial_t::bin32);
    visitor.ascii("reg_key", reg_key, 20, -1);
    visit_as(visitor, "pos_id", pos_id, &data_serial_t::bin32);
}

// Fixed size: address, command, two single bytes, two BCD bytes and two CRC bytes make the 8 of
// this code's row in the command table.
void aft_lock_74_t::serialize(data_serial_t& visitor) {
    visit_bin8(visitor, "lock_code", lock_code);
    visit_bin8(visitor, "transfer_condition", transfer_condition);
    visit_bcd(visitor, "lock_timeout", lock_timeout, 2);
}

// The data always takes 35 bytes: 4 for the asset number, 5 single bytes, 4 amounts of 5, 4 for
// the expiration and 2 for the pool.
void aft_lock_response_74_t::serialize(data_serial_t& visitor) {
    visit_as(visitor, "asset_number", asset_number, &data_serial_t::bin32);
    visit_bin8(visitor, "lock_status", lock_status);
    visit_bin8(visitor, "available_transfers", available_transfers);
    visit_bin8(visitor, "host_cashout_status", host_cashout_status);
    visit_bin8(visitor, "aft_status", aft_status);
    visit_bin8(visitor, "max_buffer_index", max_buffer_index);
    visitor.bcd5("current_cashable_amount", current_cashable_amount);
    visitor.bcd5("current_restricted_amount", current_restricted_amount);
    visitor.bcd5("current_nonrestricted_amount", current_nonrestricted_amount);
    visitor.bcd5("gaming_machine_transfer_limit", gaming_machine_transfer_limit);
    visit_bcd(visitor, "restricted_expiration", restricted_expiration, 4);
    visit_bin16(visitor, "restricted_pool_id", restricted_pool_id);
}

void aft_set_receipt_data_75_t::serialize(data_serial_t& visitor) {
    visit_data_elements(visitor, data_element, receipt_data_limit);
}

// The acknowledgement has no texts of its own, so query must already refer to the 75 poll being
// answered.
void aft_set_receipt_data_response_75_t::write_connector() {
    aft_set_receipt_data_75_t& poll = query_as<aft_set_receipt_data_75_t>();
    connected().write(poll);
}

void aft_set_ticket_data_76_t::serialize(data_serial_t& visitor) {
    visit_bin8(visitor, "clear_all", clear_all);
    visit_data_elements(visitor, data_element, custom_ticket_data_limit);
}

void aft_set_ticket_data_response_76_t::serialize(data_serial_t& visitor) {
    // One byte per code, without the texts, and capped by the same record limit as the poll, so an
    // answer can name every element a full poll of eleven carries.
    visit_list(visitor, "data_element", data_element, custom_ticket_data_limit.records,
               [&](uint8_t& key) { visit_bin8(visitor, "key", key); });
}

std::vector<command_classes_t> aft_polls_classes() {
    return {
        classes<aft_transfer_init_72_t, aft_transfer_inter_response_72_t>(0x72),
        classes<aft_register_machine_73_t, aft_register_machine_response_73_t>(0x73),
        classes<aft_lock_74_t, aft_lock_response_74_t>(0x74),
        classes<aft_set_receipt_data_75_t, aft_set_receipt_data_response_75_t>(0x75),
        classes<aft_set_ticket_data_76_t, aft_set_ticket_data_response_76_t>(0x76),
    };
}

}  // namespace sas
