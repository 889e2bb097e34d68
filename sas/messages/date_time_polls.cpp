/*
 * Gives the 7E answer and the 7F poll one shared wire layout, seven bytes with the date before the
 * time. The 7E answer trades its own fields with the connector both ways, while the 7F answer
 * hands over the poll it replies to.
 */
#include "sas/messages/date_time_polls.h"

#include "sas/codec/data_connector.h"
#include "sas/messages/field_copy.h"

namespace sas {

namespace {

void visit_date_time(data_serial_t& visitor, uint32_t& date, uint32_t& time) {
    // Four BCD bytes hold eight digits, at most 99999999, so uint32_t is wide enough.
    visit_bcd(visitor, "date", date, 4);
    visit_bcd(visitor, "time", time, 3);
}

}  // namespace

void send_current_date_time_response_7E_t::serialize(data_serial_t& visitor) {
    visit_date_time(visitor, date, time);
}

void send_current_date_time_response_7E_t::read_connector() {
    connected().read(*this);
}

void send_current_date_time_response_7E_t::write_connector() {
    connected().write(*this);
}

void receive_date_and_time_7F_t::serialize(data_serial_t& visitor) {
    visit_date_time(visitor, date, time);
}

void receive_date_and_time_response_7F_t::write_connector() {
    receive_date_and_time_7F_t& poll = query_as<receive_date_and_time_7F_t>();
    connected().write(poll);
}

std::vector<command_classes_t> date_time_polls_classes() {
    return {
        classes<sas_data_pool_7E_t, send_current_date_time_response_7E_t>(0x7E),
        classes<receive_date_and_time_7F_t, receive_date_and_time_response_7F_t>(0x7F),
    };
}

}  // namespace sas
