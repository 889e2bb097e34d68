/*
 * Lays out the bill denomination poll 08 and, for its acknowledgement, passes the answered poll to
 * the connector, since the acknowledgement has no fields of its own.
 */
#include "sas/messages/bill_config_08.h"

#include "sas/codec/data_connector.h"
#include "sas/codec/denomination_table.h"
#include "sas/messages/field_copy.h"

namespace sas {

void config_bill_den_08_t::serialize(data_serial_t& visitor) {
    static const char* const names[4] = {"bill_denom_0", "bill_denom_1", "bill_denom_2", "bill_denom_3"};
    // Lowest byte first: bit 10 of the accepted values is bit 2 of byte 1, so it travels as
    // "bill_denom_1".
    for (int i = 0; i < 4; ++i)
        visit_bin8(visitor, names[i], bill_denom[i]);
    visit_bin8(visitor, "bill_flag", bill_flag);
}

void config_bill_den_response_08_t::write_connector() {
    config_bill_den_08_t& poll = query_as<config_bill_den_08_t>();
    connected().write(poll);
}

void set_bill_denom(config_bill_den_08_t& poll, uint32_t value, bool enable) {
    set_bill_denom_bit(poll.bill_denom, value, enable);
}

}  // namespace sas
