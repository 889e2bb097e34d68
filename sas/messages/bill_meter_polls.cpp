/*
 * Describes the bill, coin and hopper answers and lists their classes for the command table. The
 * single-meter codes share one class template, whose constructor looks up its only field in a
 * table by code. The answers of 48, 4F and 50 have layouts of their own and go to the connector as
 * whole objects, both to be loaded and to be delivered.
 */
#include "sas/messages/bill_meter_polls.h"

#include "sas/codec/data_connector.h"
#include "sas/messages/field_copy.h"

namespace sas {

namespace {

// The field is an array of one so that it converts directly to the span the answer class takes.
struct bill_meter_t {
    uint8_t code;
    meter_field_t field[1];
};

// Not in meter order: the codes were given out as denominations came.
constexpr bill_meter_t bill_meters[] = {
    {0x31, {{"meter_bill_1", 0x0040, 4}}}, {0x32, {{"meter_bill_1", 0x0041, 4}}}, {0x33, {{"meter_bill_1", 0x0042, 4}}},
    {0x34, {{"meter_bill_1", 0x0043, 4}}}, {0x35, {{"meter_bill_1", 0x0044, 4}}}, {0x36, {{"meter_bill_1", 0x0046, 4}}},
    {0x37, {{"meter_bill_1", 0x0047, 4}}}, {0x38, {{"meter_bill_1", 0x004A, 4}}}, {0x39, {{"meter_bill_1", 0x004B, 4}}},
    {0x3A, {{"meter_bill_1", 0x0048, 4}}}, {0x3B, {{"meter_bill_1", 0x0045, 4}}}, {0x3C, {{"meter_bill_1", 0x004C, 4}}},
    {0x3E, {{"meter_bill_1", 0x004D, 4}}}, {0x3F, {{"meter_bill_1", 0x004E, 4}}}, {0x40, {{"meter_bill_1", 0x004F, 4}}},
    {0x41, {{"meter_bill_1", 0x0050, 4}}}, {0x42, {{"meter_bill_1", 0x0051, 4}}}, {0x43, {{"meter_bill_1", 0x0052, 4}}},
    {0x44, {{"meter_bill_1", 0x0053, 4}}}, {0x45, {{"meter_bill_1", 0x0049, 4}}}, {0x46, {{"meter_bill_1", 0x000B, 4}}},
    {0x47, {{"meter_bill_1", 0x0008, 4}}}, {0x49, {{"meter_bill_1", 0x003E, 4}}}, {0x4A, {{"meter_bill_1", 0x003F, 4}}},
};

// Code picks the poll class, the answer class and the table slot together, so the three cannot
// disagree.
template <uint8_t Code>
command_classes_t bill_meter_classes() {
    return classes<sas_data_pool_R_code_t<Code>, sas_data_response_bill_meter_t<Code>>(Code);
}

}  // namespace

// Searches the table from the front. The span points into a constexpr table that lives as long as
// the program, so an answer may keep it. Codes such as 0x3D and 0x48 have no row and yield an
// empty span.
std::span<const meter_field_t> bill_meter_field_of(uint8_t code) {
    for (const bill_meter_t& meter : bill_meters)
        if (meter.code == code)
            return meter.field;
    return {};
}

// One BCD byte holds two digits, so each of the two codes ranges from 0 to 99. With address,
// command, the 4-byte meter and CRC the frame has 1 + 1 + 1 + 1 + 4 + 2 = 10 bytes.
void last_accept_bill_info_48_t::serialize(data_serial_t& visitor) {
    visit_bcd(visitor, "country_code", country_code, 1);
    visit_bcd(visitor, "denomination_code", denomination_code, 1);
    visit_meter(visitor, "bill_meter", bill_meter, 4);
}

void last_accept_bill_info_48_t::read_connector() {
    connected().read(*this);
}

void last_accept_bill_info_48_t::write_connector() {
    connected().write(*this);
}

void current_hopper_status_response_4F_t::serialize(data_serial_t& visitor) {
    visit_bin8(visitor, "status", status);
    visit_bin8(visitor, "full", full);
    // Must stay last: on reading, its presence is told only by bytes being left before the CRC. An
    // unset level is different from a level of 0, which is written.
    visit_optional(visitor, "Level", level, &data_serial_t::bcd4);
}

void current_hopper_status_response_4F_t::read_connector() {
    connected().exchange(*this);
}

void current_hopper_status_response_4F_t::write_connector() {
    connected().exchange(*this);
}

void send_validation_meters_50_t::serialize(data_serial_t& visitor) {
    visit_bin8(visitor, "validation_type", validation_type);
}

// The type is sent back ahead of the meters, so the answer says which validation type they belong
// to. The frame has 2 + 1 + 4 + 5 + 2 = 14 bytes.
void send_validation_meters_response_50_t::serialize(data_serial_t& visitor) {
    visit_bin8(visitor, "validation_type", validation_type);
    visit_meter(visitor, "total_validations", total_validations, 4);
    // The amount is a uint64_t with five BCD bytes, ten digits, where the count above has eight.
    visitor.serialize_meter("cumulative_amount", cumulative_amount, 5);
}

void send_validation_meters_response_50_t::read_connector() {
    connected().read(*this);
}

void send_validation_meters_response_50_t::write_connector() {
    connected().write(*this);
}

// Keep this list in step with bill_meters: a code given to bill_meter_classes without a row there
// would build an answer with an empty field list.
std::vector<command_classes_t> bill_meter_polls_classes() {
    return {
        bill_meter_classes<0x31>(),
        bill_meter_classes<0x32>(),
        bill_meter_classes<0x33>(),
        bill_meter_classes<0x34>(),
        bill_meter_classes<0x35>(),
        bill_meter_classes<0x36>(),
        bill_meter_classes<0x37>(),
        bill_meter_classes<0x38>(),
        bill_meter_classes<0x39>(),
        bill_meter_classes<0x3A>(),
        bill_meter_classes<0x3B>(),
        bill_meter_classes<0x3C>(),
        bill_meter_classes<0x3E>(),
        bill_meter_classes<0x3F>(),
        bill_meter_classes<0x40>(),
        bill_meter_classes<0x41>(),
        bill_meter_classes<0x42>(),
        bill_meter_classes<0x43>(),
        bill_meter_classes<0x44>(),
        bill_meter_classes<0x45>(),
        bill_meter_classes<0x46>(),
        bill_meter_classes<0x47>(),
        classes<sas_data_pool_48_t, last_accept_bill_info_48_t>(0x48),
        bill_meter_classes<0x49>(),
        bill_meter_classes<0x4A>(),
        classes<sas_data_pool_4F_t, current_hopper_status_response_4F_t>(0x4F),
        classes<send_validation_meters_50_t, send_validation_meters_response_50_t>(0x50),
    };
}

}  // namespace sas
