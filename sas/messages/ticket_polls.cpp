/*
 * Lays out the ticketing messages on the wire. Each serialize hands its fields, in wire order, to
 * a visitor that either reads or writes, so one list serves both directions, and moving a call
 * changes the byte layout. Messages that share a run of fields go through a common helper, and the
 * closing table ties every command code to its poll and answer classes.
 */
#include "sas/messages/ticket_polls.h"

#include <stdexcept>

#include "sas/codec/data_connector.h"
#include "sas/messages/field_copy.h"

namespace sas {

void cash_out_ticket_info_3D_t::serialize(data_serial_t& visitor) {
    // Packed BCD holds two digits a byte, so 4 bytes carry at most 99999999, which fits 32 bits.
    // The five-byte amount reaches 9999999999 and needs the 64-bit field.
    visit_bcd(visitor, "validation_number", validation_number, 4);
    visitor.bcd5("ticket_amount", ticket_amount);
}

// Both the 4C poll and its answer delegate here, so a change alters the two layouts together. Each
// number travels in three bytes, so the largest that fits is 16777215 although the fields are 32
// bits wide.
void secure_validation_ids_t::serialize(data_serial_t& visitor) {
    visit_as(visitor, "machine_ID", machine_id, &data_serial_t::bin24);
    visit_as(visitor, "sequence_number", sequence_number, &data_serial_t::bin24);
}

void send_enhanced_validation_4D_t::serialize(data_serial_t& visitor) {
    visit_bin8(visitor, "function_code", function_code);
}

void send_enhanced_validation_response_4D_t::serialize(data_serial_t& visitor) {
    visit_bin8(visitor, "validation_type", validation_type);
    visit_bin8(visitor, "index_number", index_number);
    // Four BCD bytes give the date eight digits, and three give the time six.
    visit_bcd(visitor, "date", date, 4);
    visit_bcd(visitor, "time", time, 3);
    visitor.bcd8("validation_number", validation_number);
    visitor.bcd5("amount", amount);
    visit_bin16(visitor, "ticket_number", ticket_number);
    visit_bin8(visitor, "validation_system_ID", validation_system_id);
    visit_bcd(visitor, "expiration", expiration, 4);
    visit_bin16(visitor, "pool_ID", pool_id);
}

void pending_cashout_info_response_57_t::serialize(data_serial_t& visitor) {
    visit_bin8(visitor, "cashout_type", cashout_type);
    visitor.bcd5("cashout_amount", cashout_amount);
}

void receive_validation_number_58_t::serialize(data_serial_t& visitor) {
    // One BCD byte holds 0 to 99: system 10 travels as 0x10 here, but as 0x0A in the 4D answer,
    // where the same name is a plain binary byte.
    visit_bcd(visitor, "validation_system_ID", validation_system_id, 1);
    visitor.bcd8("validation_number", validation_number);
}

void receive_validation_number_response_58_t::serialize(data_serial_t& visitor) {
    visit_bin8(visitor, "status", status);
}

void ticket_validation_data_response_70_t::serialize(data_serial_t& visitor) {
    visit_bin8(visitor, "ticket_status", ticket_status);
    visitor.bcd5("ticket_amount", ticket_amount);
    visit_bin8(visitor, "parsing_code", parsing_code);
    // The text has no length of its own and takes what is left of the frame, so it must stay the
    // last field.
    visitor.ascii("validation_data", validation_data, max_ticket_validation_data, 0);
}

namespace {

// The head that the 71 poll and answer share, up to the validation data.
// Only parsing code 0 has a known layout: any other throws `unknown`
// before the rest is visited, so nothing is guessed about its bytes.
void visit_redemption(data_serial_t& visitor, const char* first_name, uint8_t& first, uint64_t& transfer_amount,
                      uint8_t& parsing_code, uint64_t& validation_data, const char* unknown) {
    // The caller supplies the name because the same first byte is "transfer_code" in the poll and
    // "machine_status" in the answer.
    visit_bin8(visitor, first_name, first);
    visitor.bcd5("transfer_amount", transfer_amount);
    visit_bin8(visitor, "parsing_code", parsing_code);
    // The test must follow the visit, since on reading that visit is what fills parsing_code. When
    // it throws, the first three fields have already been visited, so a message being read keeps
    // their new values.
    if (parsing_code != 0)
        throw std::logic_error(unknown);
    // Nine bytes hold up to 999999999999999999, which still fits an unsigned 64-bit integer.
    visitor.bcd9("validation_data", validation_data);
}

}  // namespace

void redeem_ticket_71_t::serialize(data_serial_t& visitor) {
    visit_redemption(visitor, "transfer_code", transfer_code, transfer_amount, parsing_code, validation_data, "pool 71");
    // Reached only with parsing code 0, as the shared head throws otherwise. The answer has no
    // such tail and ends with the validation data.
    visit_bcd(visitor, "restricted_expiration", restricted_expiration, 4);
    visit_bin16(visitor, "pool_ID", pool_id);
}

void redeem_ticket_response_71_t::serialize(data_serial_t& visitor) {
    visit_redemption(visitor, "machine_status", machine_status, transfer_amount, parsing_code, validation_data,
                     "response 71");
}

namespace {

// The common tail of the 7B poll and answer. The references let a reading visitor store straight
// into the message; two BCD bytes limit each expiration to 9999.
void visit_expirations(data_serial_t& visitor, uint16_t& cashable, uint16_t& restricted) {
    visit_bcd(visitor, "cashable_ticket_and_receipt_expiration", cashable, 2);
    visit_bcd(visitor, "restricted_ticket_default_expiration", restricted, 2);
}

}  // namespace

void aft_set_extended_validation_status_7B_t::serialize(data_serial_t& visitor) {
    visit_bin16(visitor, "control_mask", control_mask);
    visit_bin16(visitor, "status_bit_control_states", status_bit_control_states);
    visit_expirations(visitor, cashable_ticket_and_receipt_expiration, restricted_ticket_default_expiration);
}

void aft_set_extended_validation_status_response_7B_t::serialize(data_serial_t& visitor) {
    visit_as(visitor, "asset_number", asset_number, &data_serial_t::bin32);
    visit_bin16(visitor, "status_bits", status_bits);
    visit_expirations(visitor, cashable_ticket_and_receipt_expiration, restricted_ticket_default_expiration);
}

void aft_set_extended_ticket_data_7C_t::serialize(data_serial_t& visitor) {
    visit_data_elements(visitor, data_element, extended_ticket_data_limit);
}

void set_ticket_data_long_7D_t::serialize(data_serial_t& visitor) {
    // An optional without a value differs from one holding an empty text, so a field to be left
    // out must stay unset and not be set to "".
    visit_optional(visitor, "host_ID", host_id, &data_serial_t::bin16);
    visitor.serialize_optional_string("location_data", location_data, 40, 0);
    visitor.serialize_optional_string("address_1_data", address_1_data, 40, 0);
    visitor.serialize_optional_string("address_2_data", address_2_data, 40, 0);
}

// In each entry the poll class comes first and the answer second. The code given here repeats the
// one the classes pass to their own constructors, so the two must be changed together.
std::vector<command_classes_t> ticket_polls_classes() {
    return {
        classes<sas_data_pool_3D_t, cash_out_ticket_info_3D_t>(0x3D),
        classes<set_secure_validation_4C_t, set_secure_validation_response_4C_t>(0x4C),
        classes<send_enhanced_validation_4D_t, send_enhanced_validation_response_4D_t>(0x4D),
        classes<sas_data_pool_57_t, pending_cashout_info_response_57_t>(0x57),
        classes<receive_validation_number_58_t, receive_validation_number_response_58_t>(0x58),
        classes<sas_data_pool_70_t, ticket_validation_data_response_70_t>(0x70),
        classes<redeem_ticket_71_t, redeem_ticket_response_71_t>(0x71),
        classes<aft_set_extended_validation_status_7B_t, aft_set_extended_validation_status_response_7B_t>(0x7B),
        classes<aft_set_extended_ticket_data_7C_t, aft_set_extended_ticket_data_response_7C_t>(0x7C),
        classes<set_ticket_data_long_7D_t, set_ticket_data_long_response_7D_t>(0x7D),
    };
}

}  // namespace sas
