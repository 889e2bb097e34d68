/*
 * Answers the meter polls, most simply through tables: a row gives a command code its fields, and
 * one shared class packs, reads and writes whatever fields it was given. Those fields are read
 * from the whole machine as game 0. The 2D and 2F answers instead take a game number from their
 * poll before they read, the 1B message passes to the connector as a whole, and 2E hands over a
 * delay. Widths on the wire and widths in the connector are separate matters: the first come from
 * the field tables here, the second from the meter table.
 */
#include "sas/messages/meter_polls.h"

#include <stdexcept>

#include "sas/codec/data_connector.h"
#include "sas/codec/meter_table.h"
#include "sas/messages/field_copy.h"

namespace sas {

namespace {

// The span only refers to the field array, which has to outlive it; the arrays below do, being
// constants of this namespace.
struct meter_answer_t {
    uint8_t code;
    std::span<const meter_field_t> fields;
};

// Each row gives the field's name, its meter code and its width in BCD bytes, and the order of the
// rows is the order on the wire. These six fields of 4 bytes make 24 bytes.
constexpr meter_field_t fields_0F[] = {
    {"total_cancelled_credits", 0x0004, 4}, {"total_coin_in_meter", 0x0000, 4}, {"total_coin_out_meter", 0x0001, 4},
    {"total_drop_meter", 0x0024, 4},        {"total_jackpot_meter", 0x0002, 4}, {"games_played_meter", 0x0005, 4},
};
constexpr meter_field_t fields_10[] = {{"total_cancelled_credits", 0x0004, 4}};
constexpr meter_field_t fields_11[] = {{"total_coin_in_meter", 0x0000, 4}};
constexpr meter_field_t fields_12[] = {{"total_coin_out_meter", 0x0001, 4}};
constexpr meter_field_t fields_13[] = {{"total_drop_meter", 0x0024, 4}};
constexpr meter_field_t fields_14[] = {{"total_jackpot_meter", 0x0002, 4}};
constexpr meter_field_t fields_15[] = {{"games_played_meter", 0x0005, 4}};
constexpr meter_field_t fields_16[] = {{"games_won_meter", 0x0006, 4}};
constexpr meter_field_t fields_17[] = {{"games_lost_meter", 0x0007, 4}};
// These are two-byte fields, so their values are cut to four digits on the way in and out.
constexpr meter_field_t fields_18[] = {{"games_since_powerup", 0x0025, 2}, {"games_since_door_closed", 0x0026, 2}};
constexpr meter_field_t fields_19[] = {
    {"total_coin_in_meter", 0x0000, 4}, {"total_coin_out_meter", 0x0001, 4}, {"total_drop_meter", 0x0024, 4},
    {"total_jackpot_meter", 0x0002, 4}, {"games_played_meter", 0x0005, 4},
};
constexpr meter_field_t fields_1A[] = {{"credit_meter", 0x000C, 4}};
constexpr meter_field_t fields_1C[] = {
    {"total_coin_in_meter", 0x0000, 4}, {"total_coin_out_meter", 0x0001, 4},   {"total_drop_meter", 0x0024, 4},
    {"total_jackpot_meter", 0x0002, 4}, {"games_played_meter", 0x0005, 4},     {"games_won_meter", 0x0006, 4},
    {"slot_door_open_meter", 0x1001, 4}, {"power_reset_meter", 0x1002, 4},
};
constexpr meter_field_t fields_1E[] = {
    {"meter_for_1", 0x0040, 4},  {"meter_for_5", 0x0042, 4},  {"meter_for_10", 0x0043, 4},
    {"meter_for_20", 0x0044, 4}, {"meter_for_50", 0x0046, 4}, {"meter_for_100", 0x0047, 4},
};
constexpr meter_field_t fields_20[] = {{"meter_in_dollars", 0x1020, 4}};
constexpr meter_field_t fields_2A[] = {{"meter_in_of_coins", 0x102A, 4}};
constexpr meter_field_t fields_2B[] = {{"meter_out_of_coins", 0x102B, 4}};
constexpr meter_field_t fields_2C[] = {{"current_hopper_level", 0x102C, 4}};

// A new table of fields takes effect only once it has a row here, since the lookup below searches
// nothing else.
constexpr meter_answer_t meter_answers[] = {
    {0x0F, fields_0F}, {0x10, fields_10}, {0x11, fields_11}, {0x12, fields_12}, {0x13, fields_13},
    {0x14, fields_14}, {0x15, fields_15}, {0x16, fields_16}, {0x17, fields_17}, {0x18, fields_18},
    {0x19, fields_19}, {0x1A, fields_1A}, {0x1C, fields_1C}, {0x1E, fields_1E}, {0x20, fields_20},
    {0x2A, fields_2A}, {0x2B, fields_2B}, {0x2C, fields_2C},
};

}  // namespace

std::span<const meter_field_t> meter_fields_of(uint8_t code) {
    for (const meter_answer_t& answer : meter_answers)
        if (answer.code == code)
            return answer.fields;
    // A code without a row, such as 0x1B, gives an empty span rather than an error, and the loops
    // over such fields do nothing.
    return {};
}

void meter_fields_response_t::serialize(data_serial_t& visitor) {
    for (size_t i = 0; i < fields.size(); ++i) {
        // The reduction below comes after the visit and changes the stored value when packing too:
        // 12345 in a two-byte field is 2345 from then on.
        visitor.serialize_meter(fields[i].name, values[i], fields[i].width);
        // A narrow field holds only what its own width carries.
        if (fields[i].width < 4)
            values[i] %= bcd_limit(fields[i].width);
    }
}

void meter_fields_response_t::read_connector() {
    for (size_t i = 0; i < fields.size(); ++i) {
        // Asked for inside the loop, so an answer without fields never needs a connector.
        data_connector_t& source = connected();
        uint8_t size = find_meter(fields[i].meter).size;
        const uint64_t value = source.read_meter(fields[i].meter, 0, size);
        // A two-byte field turns 12345 into 2345, while a four-byte one keeps the value as read,
        // even if it has more than eight digits.
        values[i] = fields[i].width < 4 ? value % bcd_limit(fields[i].width) : value;
    }
}

void meter_fields_response_t::write_connector() {
    for (size_t i = 0; i < fields.size(); ++i) {
        data_connector_t& target = connected();
        // The meter is written with the width of the meter table, which need not be the width of
        // the field on the wire.
        target.write_meter(fields[i].meter, 0, values[i], find_meter(fields[i].meter).size);
    }
}

// The fields take 1+1+5+2+1 = 10 bytes and the filler another ten, 20 in all.
void handpay_info_1B_t::serialize(data_serial_t& visitor) {
    visit_bin8(visitor, "progressive_group", progressive_group);
    visit_bin8(visitor, "level", level);
    visitor.bcd5("amount", amount);
    visit_bcd(visitor, "partial_pay_amount", partial_pay_amount, 2);
    visit_bin8(visitor, "Reset_ID", reset_id);
    // The filler is not kept: each byte starts as the one before, so one
    // value given for the first fills all ten.
    uint64_t filler = 0;
    for (int i = 0; i < 10; ++i)
        visitor.bin8("", filler);
}

void handpay_info_1B_t::read_connector() {
    // The message goes to the connector whole, because its fields are not looked up in the meter
    // table one by one.
    connected().read(*this);
}

void handpay_info_1B_t::write_connector() {
    connected().write(*this);
}

void total_hand_paid_cancelled_credits_2D_t::serialize(data_serial_t& visitor) {
    visit_bcd(visitor, "game_number", game_number, 2);
}

void total_hand_paid_cancelled_credits_response_2D_t::serialize(data_serial_t& visitor) {
    visit_bcd(visitor, "game_number", game_number, 2);
    visitor.serialize_meter("hand_paid_credits", hand_paid_credits, 4);
}

void total_hand_paid_cancelled_credits_response_2D_t::read_connector() {
    // Must come before the read, which asks for meter 0003 of this game.
    game_number = query_as<total_hand_paid_cancelled_credits_2D_t>().game_number;
    data_connector_t& source = connected();
    uint8_t size = find_meter(0x0003).size;
    hand_paid_credits = source.read_meter(0x0003, game_number, size);
}

void total_hand_paid_cancelled_credits_response_2D_t::write_connector() {
    data_connector_t& target = connected();
    target.write_meter(0x0003, game_number, hand_paid_credits, find_meter(0x0003).size);
}

void delay_game_2E_t::serialize(data_serial_t& visitor) {
    visit_bin16(visitor, "delay", delay);
}

void delay_game_response_2E_t::write_connector() {
    // The poll is looked up before the connector, so a missing poll stops the order before the
    // machine is involved.
    const uint16_t delay = query_as<delay_game_2E_t>().delay;
    connected().delay_game(delay);
}

void meters_for_game_2F_t::serialize(data_serial_t& visitor) {
    visit_bcd(visitor, "game_number", game_number, 2);
    visit_list(visitor, "game_meter", meter_codes, max_meters_for_game,
               [&](uint8_t& code) { visit_bin8(visitor, "meter_code", code); });
}

void meters_for_game_response_2F_t::serialize(data_serial_t& visitor) {
    visit_bcd(visitor, "game_number", game_number, 2);
    visit_list(visitor, "game_meter", meters, max_meters_for_game, [&](std::pair<uint8_t, uint64_t>& meter) {
        visit_bin8(visitor, "meter_code", meter.first);
        // The width is not on the wire but follows from the code, so the code has to be visited
        // first; on unpacking it is the one just received.
        visitor.serialize_meter("meter_value", meter.second, find_meter(meter.first).size);
    });
}

void meters_for_game_response_2F_t::read_connector() {
    // This stands outside the try below, so a missing poll fails the whole read instead of giving
    // an empty list.
    const meters_for_game_2F_t& poll = query_as<meters_for_game_2F_t>();
    meters.clear();
    game_number = poll.game_number;
    for (const uint8_t code : poll.meter_codes) {
        // A meter the machine cannot give is left out of the answer; the
        // host sees which codes came back.
        try {
            data_connector_t& source = connected();
            uint8_t size = find_meter(code).size;
            // The read finishes before anything is added, so a failing meter leaves no half-made
            // entry: if 01 fails among 00, 01 and 02, the answer lists 00 and 02 in that order. A
            // failure to get the connector is caught here as well and leaves the list empty.
            meters.emplace_back(code, source.read_meter(code, game_number, size));
        } catch (...) {
        }
    }
}

// Unlike the read, nothing is caught here: the first failure ends the loop, with the entries
// before it already written.
void meters_for_game_response_2F_t::write_connector() {
    for (const auto& [code, value] : meters) {
        data_connector_t& target = connected();
        target.write_meter(code, game_number, value, find_meter(code).size);
    }
}

}  // namespace sas
