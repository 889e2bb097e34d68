#pragma once
// The base of every SAS message and its frame: address, command, an optional
// length byte, the fields in the order the message's serialize lists them,
// and an optional CRC-16 (low byte first). Polls travel host to machine,
// answers machine to host; the one-byte answers (acknowledgements) are a
// single byte, the answered poll's address with bit 7 set for NACK.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "sas/codec/data_serial.h"
#include "sas/codec/unpack_buffer.h"

namespace sas {

class data_connector_t;

class sas_data_t {
public:
    sas_data_t(uint8_t command, bool has_crc, bool has_length)
        : command(command), has_crc(has_crc), has_length(has_length) {}
    virtual ~sas_data_t() = default;

    sas_data_t(const sas_data_t&) = delete;
    sas_data_t& operator=(const sas_data_t&) = delete;

    // Appends the frame to out; the CRC covers every byte of out, so callers
    // pass an empty vector. A body of more than 255 bytes cannot state its
    // length and throws std::logic_error "pack length" (out then holds a
    // partial frame, as after any failed pack).
    virtual void pack(std::vector<uint8_t>& out);
    // Reads one frame from in.pos on; the length and CRC checks cover the
    // whole of in.data, which holds exactly one frame. Throws "unserial
    // command", "len", "crc", the field errors, or std::out_of_range.
    virtual void unpack(unpack_buffer_t& in);
    // Every field, in wire order, with its name. The base has none.
    virtual void serialize(data_serial_t& visitor);
    // Fill the message from its connector / hand its data to it. The base
    // throws error_not_implemented.
    virtual void read_connector();
    virtual void write_connector();

    data_connector_t* connector = nullptr;  // not owned; set by the factory
    const uint8_t command;
    const bool has_crc;
    const bool has_length;
    uint8_t address = 0;

protected:
    // The connector, or std::logic_error "data = null".
    data_connector_t& connected() const;
};

// A poll (host to machine).
class sas_data_pool_t : public sas_data_t {
public:
    sas_data_pool_t(uint8_t command, bool has_crc, bool has_length, bool broadcast = false)
        : sas_data_t(command, has_crc, has_length), broadcast(broadcast) {}

    // The poll is taken when sent to the global address 0 (only long poll 7F).
    const bool broadcast;
};

// An answer (machine to host).
class sas_data_response_t : public sas_data_t {
public:
    using sas_data_t::sas_data_t;

    // The poll that this answer answers; not owned, null until paired.
    sas_data_pool_t* query = nullptr;

protected:
    // The answered poll as its own class P, or std::logic_error
    // "query = null" when there is none or it is of another class.
    template <class P>
    P& query_as() const;
};

enum class ack_state_t : int32_t { ack = 0, nack = 1, undef = 2 };

// The one-byte answer: no command, length or CRC.
class sas_data_responce_ack_nack_t : public sas_data_response_t {
public:
    explicit sas_data_responce_ack_nack_t(uint8_t command) : sas_data_response_t(command, false, false) {}

    // ack: the address of query; nack: that address | 0x80; undef throws
    // "undef ack", any other value "undef ack 2"; no query: "query = null".
    void pack(std::vector<uint8_t>& out) override;
    // One byte: bit 7 set is nack; address = the low seven bits.
    void unpack(unpack_buffer_t& in) override;
    // Orders the connector to carry out the answer's own command code (the
    // control polls' acknowledgements); answers that apply their poll
    // replace it.
    void write_connector() override;

    ack_state_t ack = ack_state_t::ack;
};

// The factory of every concrete message class T, as the command table keeps
// it: made with one allocation, connector stored.
using message_factory_t = std::function<std::shared_ptr<sas_data_t>(data_connector_t&)>;

template <class T>
std::shared_ptr<T> create(data_connector_t& connector) {
    auto message = std::make_shared<T>();
    message->connector = &connector;
    return message;
}

[[noreturn]] void throw_no_query();

template <class P>
P& sas_data_response_t::query_as() const {
    P* poll = dynamic_cast<P*>(query);
    if (!poll)
        throw_no_query();
    return *poll;
}

}  // namespace sas
