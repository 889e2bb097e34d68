/*
 * Frames SAS messages: pack() writes address, command, an optional length byte, the body and an
 * optional CRC, and unpack() reads and checks the same layout. Both hand the body to serialize(),
 * once with a writer and once with a reader, so one field sequence serves both directions. The
 * ack/nack answer replaces the frame with a single byte: an address with the nack flag in its top
 * bit.
 */
#include "sas/codec/sas_data.h"

#include <stdexcept>

#include "sas/codec/crc16.h"
#include "sas/codec/data_connector.h"
#include "sas/codec/data_serial_pack.h"
#include "sas/codec/data_serial_unpack.h"
#include "sas/codec/errors.h"

namespace sas {

namespace {

uint8_t read_byte(unpack_buffer_t& in) {
    const uint8_t byte = in.data.at(in.pos);
    ++in.pos;
    return byte;
}

// Sent low byte first. The sum covers the whole vector, so pack() has to start with an empty one.
void append_crc(std::vector<uint8_t>& out) {
    const uint16_t crc = crc16(out.data(), out.size());
    out.push_back(uint8_t(crc));
    out.push_back(uint8_t(crc >> 8));
}

}  // namespace

void sas_data_t::pack(std::vector<uint8_t>& out) {
    out.push_back(address);
    out.push_back(command);
    const size_t length_at = out.size();
    if (has_length)
        out.push_back(0);
    data_serial_pack_t writer(out);
    serialize(writer);
    if (has_length) {
        // A wrapped length byte would make the peer read a different frame.
        const size_t body = out.size() - length_at - 1;
        if (body > 255)
            throw std::logic_error("pack length");
        out[length_at] = uint8_t(body);
    }
    if (has_crc)
        append_crc(out);
}

void sas_data_t::unpack(unpack_buffer_t& in) {
    address = read_byte(in);
    if (read_byte(in) != command)
        throw std::logic_error("unserial command");
    size_t length = 0;
    if (has_length)
        length = read_byte(in);
    data_serial_unpack_t reader(in, has_crc);
    serialize(reader);
    // Address, command and length take 3 bytes and the CRC 2 more: a length of 4 with CRC needs 9
    // bytes in all.
    if (has_length && in.data.size() != length + (has_crc ? 5 : 3))
        throw std::logic_error("len");
    // Running the CRC over a frame including its own CRC bytes gives 0 when they match.
    if (has_crc && crc16(in.data.data(), in.data.size()) != 0)
        throw std::logic_error("crc");
}

void sas_data_t::serialize(data_serial_t&) {}

void sas_data_t::read_connector() {
    throw error_not_implemented();
}

void sas_data_t::write_connector() {
    throw error_not_implemented();
}

data_connector_t& sas_data_t::connected() const {
    if (!connector)
        throw std::logic_error("data = null");
    return *connector;
}

void throw_no_query() {
    throw std::logic_error("query = null");
}

void sas_data_responce_ack_nack_t::pack(std::vector<uint8_t>& out) {
    switch (ack) {
    case ack_state_t::ack:
    case ack_state_t::nack: break;
    case ack_state_t::undef: throw std::logic_error("undef ack");
    default: throw std::logic_error("undef ack 2");
    }
    // The answer carries the answered poll's address; without the poll there
    // is no address to send.
    if (!query)
        throw_no_query();
    // Address 5 goes out as 05 for an ack and as 85 for a nack.
    out.push_back(ack == ack_state_t::nack ? uint8_t(query->address | 0x80) : query->address);
}

void sas_data_responce_ack_nack_t::unpack(unpack_buffer_t& in) {
    const uint8_t byte = read_byte(in);
    ack = (byte & 0x80) ? ack_state_t::nack : ack_state_t::ack;
    address = byte & 0x7F;
}

void sas_data_responce_ack_nack_t::write_connector() {
    connected().execute_command(command);
}

}  // namespace sas
