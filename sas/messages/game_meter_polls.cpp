/*
 * Moves the meters of a single game between the wire and the data connector, and answers the
 * number of games from one meter of the whole machine. The 52 and 6F answers first take the game
 * number from their poll and then read meter by meter under that number. They differ on failure:
 * 52 lets the first one out to the caller, while 6F answers that meter with width 0 and goes on.
 * The AF classes inherit all of this from 6F.
 */
#include "sas/messages/game_meter_polls.h"

#include "sas/codec/data_connector.h"
#include "sas/codec/meter_table.h"
#include "sas/messages/field_copy.h"

namespace sas {

namespace {

// The width of 2 makes the base class keep only the last four digits of the meter.
constexpr meter_field_t number_of_games[] = {{"number_of_games", 0x1051, 2}};

// The meters of the 52 answer, in wire order.
constexpr uint16_t game_n_meters[4] = {0x0000, 0x0001, 0x0002, 0x0005};

}  // namespace

sas_data_response_51_t::sas_data_response_51_t() : meter_fields_response_t(0x51, number_of_games) {}

void send_game_n_meters_52_t::serialize(data_serial_t& visitor) {
    visit_bcd(visitor, "game_number", game_number, 2);
}

void send_game_n_meters_response_52_t::serialize(data_serial_t& visitor) {
    visit_bcd(visitor, "game_number", game_number, 2);
    visitor.serialize_meter("total_coin_in", total_coin_in, 4);
    visitor.serialize_meter("total_coin_out", total_coin_out, 4);
    visitor.serialize_meter("total_jackpot", total_jackpot, 4);
    visitor.serialize_meter("games_played", games_played, 4);
}

void send_game_n_meters_response_52_t::read_connector() {
    game_number = query_as<send_game_n_meters_52_t>().game_number;
    // Pointers let the loop store straight into the named members; if a read throws, the members
    // before it already hold new values.
    uint64_t* const values[4] = {&total_coin_in, &total_coin_out, &total_jackpot, &games_played};
    for (int i = 0; i < 4; ++i) {
        data_connector_t& source = connected();
        uint8_t size = find_meter(game_n_meters[i]).size;
        *values[i] = source.read_meter(game_n_meters[i], game_number, size);
    }
}

void send_game_n_meters_response_52_t::write_connector() {
    const uint64_t values[4] = {total_coin_in, total_coin_out, total_jackpot, games_played};
    for (int i = 0; i < 4; ++i) {
        data_connector_t& target = connected();
        target.write_meter(game_n_meters[i], game_number, values[i], find_meter(game_n_meters[i]).size);
    }
}

void send_extended_meters_for_game_6F_t::serialize(data_serial_t& visitor) {
    visit_bcd(visitor, "game_number", game_number, 2);
    visit_list(visitor, "game_meters", meter_ids, max_extended_meters,
               [&](unsigned short& id) { visit_bin16(visitor, "meter_id", id); });
}

void send_extended_meters_for_game_response_6F_t::serialize(data_serial_t& visitor) {
    visit_bcd(visitor, "game_number", game_number, 2);
    visit_list(visitor, "game_meters", meters, max_extended_meters, [&](extended_meter_t& meter) {
        visit_bin16(visitor, "meter_code", std::get<0>(meter));
        visit_bin8(visitor, "meter_size", std::get<1>(meter));
        // Taken only after meter_size has been visited, so that on unpacking it is the width just
        // received.
        const size_t size = std::get<1>(meter);
        visit_field(std::get<2>(meter), [&](uint64_t& v) { visitor.serialize_meter("meter_value", v, size); });
    });
}

void send_extended_meters_for_game_response_6F_t::read_connector() {
    const send_extended_meters_for_game_6F_t& poll = query_as<send_extended_meters_for_game_6F_t>();
    // Without this a second read would append to the entries of the first.
    meters.clear();
    game_number = poll.game_number;
    for (const unsigned short code : poll.meter_ids) {
        extended_meter_t meter{code, 0, 0};
        // The pointer is tested directly, so without a connector codes 0000 and 0001 still give
        // two entries, both with width 0.
        if (connector) {
            // The connector tells each meter's width; a meter it cannot give
            // is answered as absent rather than failing the whole answer.
            try {
                uint8_t size = 0;
                const uint64_t value = connector->read_meter(code, game_number, size);
                meter = {code, size, value};
            } catch (...) {
                meter = {code, 0, 0};
            }
        }
        meters.push_back(meter);
    }
}

// A failure at the third entry leaves the first two already handed over.
void send_extended_meters_for_game_response_6F_t::write_connector() {
    for (const auto& [code, size, value] : meters)
        connected().write_meter(code, game_number, value, size);
}

std::vector<command_classes_t> game_meter_polls_classes() {
    return {
        classes<sas_data_pool_51_t, sas_data_response_51_t>(0x51),
        classes<send_game_n_meters_52_t, send_game_n_meters_response_52_t>(0x52),
        classes<send_extended_meters_for_game_6F_t, send_extended_meters_for_game_response_6F_t>(0x6F),
        classes<send_extended_meters_for_game_AF_t, send_extended_meters_for_game_response_AF_t>(0xAF),
    };
}

}  // namespace sas
