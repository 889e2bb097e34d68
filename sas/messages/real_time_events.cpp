/*
 * Converts a real-time event answer between its frame and a typed record. The exception code comes
 * first and decides the layout of what follows: on reading, make_event_data turns it into an empty
 * record, which then visits its own fields. On writing, the record must already be set and
 * supplies the code itself. A further event needs a record class with its serialize method and a
 * case in make_event_data.
 */
#include "sas/messages/real_time_events.h"

#include <stdexcept>

#include "engine/core/format_text.h"
#include "sas/messages/field_copy.h"

namespace sas {

// One byte of country code, one of denomination code and four of meter make six. Reading refuses
// leftover bytes, so the widths in a record must add up to what the frame carries.
void event_response_FF_4F_t::serialize(data_serial_t& visitor) {
    visit_bcd(visitor, "country_code", country_code, 1);
    visit_bcd(visitor, "denomination_code", denomination_code, 1);
    visit_meter(visitor, "number_of_accepted_bills", number_of_accepted_bills, 4);
}

void event_response_FF_7C_t::serialize(data_serial_t& visitor) {
    visit_bin8(visitor, "multiplier", multiplier);
    visit_bcd(visitor, "multiplied_win", multiplied_win, 4);
    visit_bin8(visitor, "tax_status", tax_status);
    visit_bcd(visitor, "bonus", bonus, 4);
}

// Eight bytes in all: two for the wager, four for the meter and one for each of the last two
// fields.
void event_response_FF_7E_t::serialize(data_serial_t& visitor) {
    visit_bcd(visitor, "credits_wagered", credits_wagered, 2);
    visit_meter(visitor, "total_coin_in_meter", total_coin_in_meter, 4);
    visit_bin8(visitor, "wager_type", wager_type);
    visit_bin8(visitor, "progressive_group", progressive_group);
}

void event_response_FF_7F_t::serialize(data_serial_t& visitor) {
    visit_bcd(visitor, "game_win", game_win, 4);
}

void event_response_FF_88_t::serialize(data_serial_t& visitor) {
    visit_bin8(visitor, "reel_number", reel_number);
    visit_bin8(visitor, "physical_stop", physical_stop);
}

void event_response_FF_8A_t::serialize(data_serial_t& visitor) {
    visit_bcd(visitor, "game_number", game_number, 2);
    visit_bcd(visitor, "recall_index", recall_index, 2);
}

void event_response_FF_8B_t::serialize(data_serial_t& visitor) {
    visit_bin8(visitor, "card", card);
}

void event_response_FF_8C_t::serialize(data_serial_t& visitor) {
    visit_bcd(visitor, "game_number", game_number, 2);
}

// Gives null for a code without a record, which the caller has to check. Writing does not come
// through here, so a record class lacking a case could be sent but not read back.
std::shared_ptr<event_data_response_FF_XX_t> make_event_data(uint8_t except_code) {
    switch (except_code) {
    case 0x4F:
        return std::make_shared<event_response_FF_4F_t>();
    case 0x7C:
        return std::make_shared<event_response_FF_7C_t>();
    case 0x7E:
        return std::make_shared<event_response_FF_7E_t>();
    case 0x7F:
        return std::make_shared<event_response_FF_7F_t>();
    case 0x88:
        return std::make_shared<event_response_FF_88_t>();
    case 0x8A:
        return std::make_shared<event_response_FF_8A_t>();
    case 0x8B:
        return std::make_shared<event_response_FF_8B_t>();
    case 0x8C:
        return std::make_shared<event_response_FF_8C_t>();
    default:
        return nullptr;
    }
}

void event_response_FF_t::serialize(data_serial_t& visitor) {
    if (visitor.writing) {
        if (!event_data)
            throw std::logic_error("no event data");
        // Taken from the record, so the code byte and the fields after it cannot disagree.
        uint64_t code = event_data->except_code;
        visitor.bin8("except_code", code);
        event_data->serialize(visitor);
        return;
    }
    uint64_t code = 0;
    visitor.bin8("except_code", code);
    // Held in a local first: an unknown code throws while event_data still has its former value.
    // Once the code is known the new record replaces it, even if reading its fields then fails.
    std::shared_ptr<event_data_response_FF_XX_t> record = make_event_data(uint8_t(code));
    if (!record)
        throw std::logic_error("undef event exception code");
    event_data = record;
    event_data->serialize(visitor);
    // The CRC cannot tell: zero bytes after a frame leave a CRC-16/KERMIT
    // residue of 0, so an event that is longer than its record is refused.
    if (visitor.left_size() != 0)
        throw std::logic_error(engine::formatText("event %02X: %zu bytes after its data", unsigned(code),
                                                  visitor.left_size()));
}

std::vector<command_classes_t> real_time_events_classes() {
    // A single entry covers all the events, since the record is chosen by the exception code
    // inside the answer and not by this table.
    return {classes<sas_pool_null_t, event_response_FF_t>(0xFF)};
}

}  // namespace sas
