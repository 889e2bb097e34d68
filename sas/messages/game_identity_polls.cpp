/*
 * Lays out the wire fields of the identity polls and their answers, and ties the answers to the
 * machine's data connector. Each serialize hands its fields to a visitor in wire order, and the
 * same code serves packing and unpacking, so a field may depend on one visited before it. A
 * read_connector fills a message from the connector and a write_connector hands its values back;
 * classes that define neither here inherit them. The 53 answer also needs the poll it answers,
 * which names the game. The table at the end pairs poll and answer classes under their command
 * codes.
 */
#include "sas/messages/game_identity_polls.h"

#include "sas/codec/data_connector.h"
#include "sas/codec/meter_table.h"
#include "sas/messages/field_copy.h"

namespace sas {

namespace {

// The names under which 1F and 53 list the same identity fields.
struct identity_names_t {
    const char* game_id;
    const char* paytable_id;
    const char* base_percentage;
};

constexpr identity_names_t machine_identity_names{"game_ID", "paytable_ID", "base_percentage"};
constexpr identity_names_t game_n_identity_names{"game_N_ID", "paytable", "base_percent"};

// The order of the calls is the wire layout, shared by 1F and 53, so a change here moves both
// messages. The block takes 2+3+1+1+1+2+6+4 = 20 bytes; with its two-byte game number in front,
// the 53 answer carries 22.
void visit_identity(data_serial_t& visitor, game_identity_t& identity, const identity_names_t& names) {
    visitor.ascii(names.game_id, identity.game_id, 2, -1);
    visitor.ascii("additional_ID", identity.additional_id, 3, -1);
    visit_bin8(visitor, "denomination", identity.denomination);
    visit_bin8(visitor, "max_bet", identity.max_bet);
    visit_bin8(visitor, "progressive_group", identity.progressive_group);
    visit_bin16(visitor, "game_options", identity.game_options);
    visitor.ascii(names.paytable_id, identity.paytable_id, 6, -1);
    visitor.ascii(names.base_percentage, identity.base_percentage, 4, -1);
}

// The meter the selected game is kept in.
constexpr uint16_t selected_game_meter = 0x1055;

}  // namespace

void game_id_info_1F_t::serialize(data_serial_t& visitor) {
    visit_identity(visitor, identity, machine_identity_names);
}

void rom_signature_21_t::serialize(data_serial_t& visitor) {
    visit_bin16(visitor, "seed", seed);
}

void rom_signature_21_t::read_connector() {
    seed = connected().read_signature_seed();
}

void rom_signature_21_t::write_connector() {
    connected().write_signature_seed(seed);
}

void rom_signature_response_21_t::serialize(data_serial_t& visitor) {
    visit_bin16(visitor, "signature", signature);
}

void rom_signature_response_21_t::read_connector() {
    signature = connected().read_signature();
}

void rom_signature_response_21_t::write_connector() {
    connected().write_signature(signature);
}

void send_game_n_configuration_53_t::serialize(data_serial_t& visitor) {
    visit_bcd(visitor, "game_number", game_number, 2);
}

void send_game_n_configuration_response_53_t::serialize(data_serial_t& visitor) {
    visit_bcd(visitor, "game_number", game_number, 2);
    visit_identity(visitor, identity, game_n_identity_names);
}

void send_game_n_configuration_response_53_t::read_connector() {
    // The number has to be set before the base handler runs, because the connector is then asked
    // about this very message and must find in it which game is meant.
    game_number = query_as<send_game_n_configuration_53_t>().game_number;
    whole_message_handlers_t::read_connector();
}

void sas_version_serial_response_54_t::serialize(data_serial_t& visitor) {
    visitor.ascii("sas_version", sas_version, 3, -1);
    // The serial number runs to the end of the frame, so it must stay the last field.
    visitor.ascii("machine_serial_number", machine_serial_number, max_machine_serial_number, 0);
}

void sas_data_response_55_t::serialize(data_serial_t& visitor) {
    visit_bcd(visitor, "selected_game_number", selected_game_number, 2);
}

void sas_data_response_55_t::read_connector() {
    data_connector_t& source = connected();
    uint8_t size = find_meter(selected_game_meter).size;
    // Two BCD bytes hold four digits, so a meter standing at 12345 is answered as 2345.
    selected_game_number = uint16_t(source.read_meter(selected_game_meter, 0, size) % bcd_limit(2));
}

void sas_data_response_55_t::write_connector() {
    data_connector_t& target = connected();
    // The width comes from the meter table, not from the two bytes the field takes on the wire.
    target.write_meter(selected_game_meter, 0, selected_game_number, find_meter(selected_game_meter).size);
}

void enabled_games_response_56_t::serialize(data_serial_t& visitor) {
    visit_bin8(visitor, "number_of_games", number_of_games);
    visit_list(visitor, "enabled_games", enabled_games, max_enabled_games,
               [&](uint16_t& game) { visit_bcd(visitor, "game_number", game, 2); });
}

void send_authentication_info_6E_t::serialize(data_serial_t& visitor) {
    // Visited first because the tests below decide on it; on unpacking they see the value just
    // taken from the frame. Action 3, for example, ends the message after this one byte.
    visit_bin8(visitor, "action", action);
    if (action != 1 && action != 2)
        return;
    visit_bin8(visitor, "addressing_mode", addressing_mode);
    visitor.ascii_n("component_index_name", component_index_name, 127, 1);
    // For action 1 the message ends here, and method, seed and offset keep whatever they held
    // before.
    if (action != 2)
        return;
    visit_as(visitor, "method", method, &data_serial_t::bin32);
    visitor.ascii_n("seed", seed, 20, 0);
    visitor.ascii_n("offset", offset, 16, 0);
}

void send_authentication_info_response_6E_t::serialize(data_serial_t& visitor) {
    visit_bin16(visitor, "component_list_CRC", component_list_crc);
    visit_bin8(visitor, "status", status);
    // The status picks one of two layouts or none: 1 describes the component, 0x41 carries its
    // authentication result, and 0 ends the answer after three bytes. Fields of the branch not
    // taken are left as they were.
    if (status == 1) {
        visitor.ascii_n("name", name, 127, 0);
        visitor.ascii_n("size", size, 16, 0);
        visit_as(visitor, "available_methods", available_methods, &data_serial_t::bin32);
    } else if (status == 0x40 || status == 0x41) {
        visit_as(visitor, "method", method, &data_serial_t::bin32);
        visitor.ascii_n("authentication_data", authentication_data, 20, 0);
    }
}

// Each code is given here as well as in the constructor of its classes, so a change of code has to
// be made in both places.
std::vector<command_classes_t> game_identity_polls_classes() {
    return {
        classes<sas_data_pool_1F_t, game_id_info_1F_t>(0x1F),
        classes<rom_signature_21_t, rom_signature_response_21_t>(0x21),
        classes<send_game_n_configuration_53_t, send_game_n_configuration_response_53_t>(0x53),
        classes<sas_data_pool_54_t, sas_version_serial_response_54_t>(0x54),
        classes<sas_data_pool_55_t, sas_data_response_55_t>(0x55),
        classes<sas_data_pool_56_t, enabled_games_response_56_t>(0x56),
        classes<send_authentication_info_6E_t, send_authentication_info_response_6E_t>(0x6E),
    };
}

}  // namespace sas
