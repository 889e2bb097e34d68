#pragma once
// Long poll 08, configure bill denominations, and its acknowledgement.
#include <cstdint>

#include "sas/codec/sas_data.h"

namespace sas {

class config_bill_den_08_t final : public sas_data_pool_t {
public:
    config_bill_den_08_t() : sas_data_pool_t(0x08, true, false) {}

    // "bill_denom_0" to "bill_denom_3", then "bill_flag".
    void serialize(data_serial_t& visitor) override;

    // One field of four bytes: bit b of the accepted bill values is in byte
    // b / 8 (see set_bill_denom).
    uint8_t bill_denom[4] = {0, 0, 0, 0};
    uint8_t bill_flag = 0;
};

class config_bill_den_response_08_t final : public sas_data_responce_ack_nack_t {
public:
    config_bill_den_response_08_t() : sas_data_responce_ack_nack_t(0x08) {}

    // Hands the answered poll to the connector ("query = null" before
    // "data = null").
    void write_connector() override;
};

// Enables or disables one bill value (whole currency units) in the poll;
// std::logic_error "bad value" for a value without a bit, poll unchanged.
void set_bill_denom(config_bill_den_08_t& poll, uint32_t value, bool enable);

}  // namespace sas
