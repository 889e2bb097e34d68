#pragma once
// Handlers of an answer that the connector fills and takes as a whole: its
// read_connector hands the answer to the connector's read of the answer's
// own class, its write_connector to the write of it ("data = null" without
// a connector). What the answered poll asked is for the connector to find
// through the answer's query.
#include <cstdint>

#include "sas/codec/data_connector.h"
#include "sas/codec/sas_data.h"

namespace sas {

template <class Self, class Base>
class whole_message_handlers_t : public Base {
public:
    using Base::Base;

    void read_connector() override { this->connected().read(static_cast<Self&>(*this)); }
    void write_connector() override { this->connected().write(static_cast<Self&>(*this)); }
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

// An acknowledgement that applies the poll it answers, of class Poll, through
// the connector's write of that poll: "query = null" when there is no such
// poll, then "data = null" without a connector.
template <class Poll>
class poll_applying_ack_t : public sas_data_responce_ack_nack_t {
public:
    using sas_data_responce_ack_nack_t::sas_data_responce_ack_nack_t;

    void write_connector() override {
        Poll& poll = query_as<Poll>();
        connected().write(poll);
    }
};

}  // namespace sas
