/*
 * Carries out the machine control orders that come with data and pairs the polls of this group
 * with their acknowledgements. An acknowledgement does not hold the order's data, so its
 * write_connector looks up the poll it answers and passes that poll's values to the connector.
 * Orders without data need only their entry in the list at the end.
 */
#include "sas/messages/machine_control_polls.h"

#include "sas/codec/data_connector.h"
#include "sas/messages/field_copy.h"

namespace sas {

void enable_game_09_t::serialize(data_serial_t& visitor) {
    visit_bcd(visitor, "game_number", game_number, 2);
    visit_bin8(visitor, "enable", enable);
}

void enable_game_response_09_t::write_connector() {
    const enable_game_09_t& poll = query_as<enable_game_09_t>();
    // Any non-zero byte counts as on, so 2 enables the game just as 1 does.
    connected().enable_game(poll.game_number, poll.enable != 0);
}

void enable_real_time_events_0E_t::serialize(data_serial_t& visitor) {
    visit_bin8(visitor, "f_enable", f_enable);
}

void enable_real_time_events_response_0E_t::write_connector() {
    const enable_real_time_events_0E_t& poll = query_as<enable_real_time_events_0E_t>();
    // The flag is folded into the low byte of the command code.
    connected().execute_command(poll.f_enable != 0 ? 0x0E01 : 0x0E00);
}

namespace {

template <uint8_t Code>
command_classes_t order_classes() {
    return classes<sas_data_pool_enable_code_t<Code>, sas_data_pool_enable_response_code_t<Code>>(Code);
}

}  // namespace

std::vector<command_classes_t> machine_control_polls_classes() {
    return {
        order_classes<0x01>(),
        order_classes<0x02>(),
        order_classes<0x03>(),
        order_classes<0x04>(),
        order_classes<0x05>(),
        order_classes<0x06>(),
        order_classes<0x07>(),
        classes<enable_game_09_t, enable_game_response_09_t>(0x09),
        order_classes<0x0A>(),
        order_classes<0x0B>(),
        classes<enable_real_time_events_0E_t, enable_real_time_events_response_0E_t>(0x0E),
    };
}

}  // namespace sas
