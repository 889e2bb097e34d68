#pragma once
// The machine's date and time: asked for (7E) and given to it (7F, which the
// host may also send to every machine at once through address 0). "date" is
// MMDDYYYY and "time" HHMMSS, each one decimal number in BCD; the digits are
// passed on as they are, the connector judges them.
#include <cstdint>
#include <vector>

#include "sas/codec/sas_data.h"
#include "sas/messages/command_classes.h"
#include "sas/messages/message_kinds.h"

namespace sas {

using sas_data_pool_7E_t = sas_data_pool_R_code_t<0x7E>;

class send_current_date_time_response_7E_t final : public sas_data_response_t {
public:
    send_current_date_time_response_7E_t() : sas_data_response_t(0x7E, true, false) {}

    // "date" BCD 4, "time" BCD 3.
    void serialize(data_serial_t& visitor) override;
    void read_connector() override;
    void write_connector() override;

    uint32_t date = 0;
    uint32_t time = 0;
};

class receive_date_and_time_7F_t final : public sas_data_pool_t {
public:
    receive_date_and_time_7F_t() : sas_data_pool_t(0x7F, true, false, true) {}

    // "date" BCD 4, "time" BCD 3.
    void serialize(data_serial_t& visitor) override;

    uint32_t date = 0;
    uint32_t time = 0;
};

class receive_date_and_time_response_7F_t final : public sas_data_responce_ack_nack_t {
public:
    receive_date_and_time_response_7F_t() : sas_data_responce_ack_nack_t(0x7F) {}

    // Nothing to read from the machine.
    void read_connector() override {}
    // Hands the received date and time to the connector ("query = null"
    // before "data = null").
    void write_connector() override;
};

std::vector<command_classes_t> date_time_polls_classes();

}  // namespace sas
