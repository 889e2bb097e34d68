/*
 * Packs and unpacks the progressive long polls 80 and 83 to 87, and passes the level amounts of 86
 * on to the connector. Polls 80, 84 and 85 share one layout of group, level and amount, while 86
 * and 87 share a level record. The lists of those two differ: 86 runs to the end of the frame,
 * whereas 87 puts a count in front and so walks its records by hand.
 */
#include "sas/messages/progressive_polls.h"

#include <stdexcept>

#include "sas/codec/data_connector.h"
#include "sas/messages/field_copy.h"

namespace sas {

void progressive_level_amount_t::serialize_level_amount(data_serial_t& visitor) {
    visit_bin8(visitor, "group", group);
    visit_bin8(visitor, "level", level);
    visitor.bcd5("amount", amount);
}

void send_cumulative_progressive_wins_83_t::serialize(data_serial_t& visitor) {
    visit_bcd(visitor, "game_number", game_number, 2);
}

void send_cumulative_progressive_wins_response_83_t::serialize(data_serial_t& visitor) {
    visit_bcd(visitor, "game_number", game_number, 2);
    visit_meter(visitor, "cumulative_progressive_wins", cumulative_progressive_wins, 4);
}

namespace {

void visit_level(data_serial_t& visitor, std::pair<uint8_t, uint64_t>& record) {
    visit_bin8(visitor, "key", record.first);
    visitor.bcd5("value", record.second);
}

}  // namespace

void receive_multiple_progressive_amount_86_t::serialize(data_serial_t& visitor) {
    visit_bin8(visitor, "group", group);
    // A record takes six bytes, one for the level and five for the amount, so a full list of
    // eleven adds 66 bytes after the group.
    visit_list(visitor, "data_element", levels, max_progressive_levels,
               [&](std::pair<uint8_t, uint64_t>& record) { visit_level(visitor, record); });
}

// The acknowledgement holds no levels itself; they come from the poll it answers, which must be
// attached before this runs.
void receive_multiple_progressive_amount_response_86_t::write_connector() {
    auto& poll = query_as<receive_multiple_progressive_amount_86_t>();
    connected().setMultipleProgressiveAmounts(poll);
}

void send_multiple_sas_prog_win_response_87_t::serialize(data_serial_t& visitor) {
    visit_bin8(visitor, "group", group);
    size_t listed = wins.size();
    visitor.begin_vector("data_element", listed);
    // Has an effect only when begin_vector changed the size it was given; records added this way
    // start as level 0 with amount 0 until they are visited.
    wins.resize(listed);
    if (visitor.writing) {
        // Checked after the resize, so that a size set by the visitor is held to the limit too,
        // and before the count is written.
        if (wins.size() > max_progressive_levels)
            throw std::logic_error("pack vector size");
        // The records written decide the count, so a frame never announces
        // records it does not carry.
        uint64_t count = wins.size();
        visitor.bin8_count("count", count);
        for (size_t i = 0; i < wins.size(); ++i) {
            visitor.vector_item(unsigned(i));
            visit_level(visitor, wins[i]);
        }
    } else {
        // The announced count steers the loop but reserves nothing. With a count of 3 and two
        // records in the frame, the third pass throws; with a count of 12 and enough bytes, eleven
        // records are stored and the twelfth pass throws.
        uint64_t count = 0;
        visitor.bin8_count("count", count);
        for (uint64_t i = 0; i < count; ++i) {
            if (visitor.left_size() == 0)
                throw std::logic_error("unpack map size 1");
            if (wins.size() >= max_progressive_levels)
                throw std::logic_error("unpack vector size");
            visitor.vector_item(unsigned(wins.size()));
            std::pair<uint8_t, uint64_t> record{0, 0};
            visit_level(visitor, record);
            // Added after both parts are read, so a record that fails halfway does not enter the
            // list, though those before it stay.
            wins.push_back(record);
        }
    }
    visitor.end_vector();
}

std::vector<command_classes_t> progressive_polls_classes() {
    return {
        classes<receive_progressive_amount_80_t, receive_progressive_amount_response_80_t>(0x80),
        classes<send_cumulative_progressive_wins_83_t, send_cumulative_progressive_wins_response_83_t>(0x83),
        classes<sas_data_pool_84_t, send_progressive_win_amount_84_t>(0x84),
        classes<sas_data_pool_85_t, send_sas_progressive_win_response_85_t>(0x85),
        classes<receive_multiple_progressive_amount_86_t, receive_multiple_progressive_amount_response_86_t>(0x86),
        classes<sas_data_pool_87_t, send_multiple_sas_prog_win_response_87_t>(0x87),
    };
}

}  // namespace sas
