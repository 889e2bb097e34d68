#pragma once
// Answers whose handlers hand the whole message to the connector, through
// the connector's operation for the answer's own class; every handler
// throws "data = null" without a connector.
#include <cstdint>

#include "sas/codec/data_connector.h"
#include "sas/codec/sas_data.h"

namespace sas {

// read_connector asks the connector to fill the answer (read),
// write_connector gives it the answer's data (write).
template <class Self>
class connected_answer_t : public sas_data_response_t {
public:
    connected_answer_t(uint8_t command, bool has_length) : sas_data_response_t(command, true, has_length) {}

    void read_connector() override { connected().read(static_cast<Self&>(*this)); }
    void write_connector() override { connected().write(static_cast<Self&>(*this)); }
};

// An answer the connector serves through one operation for both ways: read
// and write hand it to the connector's exchange for its class.
template <class Self>
class exchanged_answer_t : public sas_data_response_t {
public:
    explicit exchanged_answer_t(uint8_t command) : sas_data_response_t(command, true, false) {}

    void read_connector() override { connected().exchange(static_cast<Self&>(*this)); }
    void write_connector() override { connected().exchange(static_cast<Self&>(*this)); }
};

}  // namespace sas
