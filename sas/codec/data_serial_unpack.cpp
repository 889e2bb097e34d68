/*
 * Decodes fields by moving the buffer's pos forward one byte at a time, so the message has to
 * visit them in wire order. Fixed-width BCD and integer fields are first measured against
 * left_size, which keeps them out of the CRC; counted fields are bounded by next alone. An
 * exception does not move pos back, so bytes taken before it stay consumed.
 */
#include "sas/codec/data_serial_unpack.h"

#include <stdexcept>
#include <string>

#include "sas/codec/errors.h"

namespace sas {

size_t data_serial_unpack_t::left_size() {
    const size_t size = in->data.size();
    // A pos beyond the end counts as nothing left; the unsigned subtraction would otherwise wrap
    // to a huge size.
    const size_t r = in->pos < size ? size - in->pos : 0;
    if (!with_crc)
        return r;
    // The subtraction below needs both CRC bytes to be there. Exactly two bytes left gives 0, the
    // regular end of the fields, where serialize_optional skips; five left gives 3.
    if (r <= 1)
        throw std::logic_error("read left size");
    return r - 2;
}

void data_serial_unpack_t::require(const char* name, size_t n) {
    // In a frame with CRC that has fewer than two bytes left, left_size throws its own error
    // before this comparison.
    if (left_size() < n)
        throw std::logic_error(std::string("read eof, parameter: ") + name);
}

uint8_t data_serial_unpack_t::next() {
    // Read before the increment, so a read past the end throws with pos unmoved.
    const uint8_t byte = in->data.at(in->pos);
    ++in->pos;
    return byte;
}

uint64_t data_serial_unpack_t::read_bcd() {
    const uint8_t byte = next();
    // Each nibble must be a decimal digit: 0x47 gives 47, while 0x3A passes this test and fails
    // the next.
    if ((byte >> 4) > 9)
        throw error_bcd_bad_format("read_bcd, bad value 1");
    if ((byte & 0x0F) > 9)
        throw error_bcd_bad_format("read_bcd, bad value 2");
    return (byte >> 4) * 10u + (byte & 0x0F);
}

uint64_t data_serial_unpack_t::bcd(const char* name, unsigned bytes) {
    require(name, bytes);
    uint64_t value = 0;
    // The most significant pair comes first, so 01 23 45 builds up 1, 123, 12345.
    for (unsigned i = 0; i < bytes; ++i)
        value = value * 100 + read_bcd();
    return value;
}

data_serial_t& data_serial_unpack_t::bcd1(const char* name, uint64_t& value) { value = bcd(name, 1); return *this; }
data_serial_t& data_serial_unpack_t::bcd2(const char* name, uint64_t& value) { value = bcd(name, 2); return *this; }
data_serial_t& data_serial_unpack_t::bcd3(const char* name, uint64_t& value) { value = bcd(name, 3); return *this; }
data_serial_t& data_serial_unpack_t::bcd4(const char* name, uint64_t& value) { value = bcd(name, 4); return *this; }
data_serial_t& data_serial_unpack_t::bcd5(const char* name, uint64_t& value) { value = bcd(name, 5); return *this; }
data_serial_t& data_serial_unpack_t::bcd6(const char* name, uint64_t& value) { value = bcd(name, 6); return *this; }
data_serial_t& data_serial_unpack_t::bcd7(const char* name, uint64_t& value) { value = bcd(name, 7); return *this; }
data_serial_t& data_serial_unpack_t::bcd8(const char* name, uint64_t& value) { value = bcd(name, 8); return *this; }
data_serial_t& data_serial_unpack_t::bcd9(const char* name, uint64_t& value) { value = bcd(name, 9); return *this; }

// Bounded by the end of the buffer only: a count that runs into the CRC
// bytes is caught by the frame's CRC check.
data_serial_t& data_serial_unpack_t::bcd_n(const char*, uint64_t& value, int max, int min) {
    const int count = next();
    if (count < min || count > max)
        throw std::logic_error("read BCD n, length");
    // Applies even when max admits more: nine pairs stay below 10^18, but ten could overflow 64
    // bits.
    if (count > 9)
        throw std::logic_error("read_bcd n, bad size");
    uint64_t result = 0;
    for (int i = 0; i < count; ++i)
        result = result * 100 + read_bcd();
    // Stored only once all pairs have decoded, so a bad digit leaves value as it was. A count of
    // 0, where min allows it, stores 0.
    value = result;
    return *this;
}

uint64_t data_serial_unpack_t::bin(const char* name, unsigned bytes) {
    require(name, bytes);
    uint64_t value = 0;
    // The least significant byte comes first: 34 12 gives 0x1234. Widening before the shift keeps
    // a fourth byte of 0x80 or more out of the sign bit of an int.
    for (unsigned i = 0; i < bytes; ++i)
        value |= uint64_t(next()) << (8 * i);
    return value;
}

data_serial_t& data_serial_unpack_t::bin8(const char* name, uint64_t& value) { value = bin(name, 1); return *this; }
data_serial_t& data_serial_unpack_t::bin16(const char* name, uint64_t& value) { value = bin(name, 2); return *this; }
data_serial_t& data_serial_unpack_t::bin24(const char* name, uint64_t& value) { value = bin(name, 3); return *this; }
data_serial_t& data_serial_unpack_t::bin32(const char* name, uint64_t& value) { value = bin(name, 4); return *this; }

data_serial_t& data_serial_unpack_t::ascii(const char*, std::string& value, int max, int min) {
    // A negative max would become a huge size in the conversion below.
    if (max < 0)
        throw std::logic_error("read ascii, max length");
    size_t n = size_t(max);
    // With a min of 0 or more the text takes all that is left before the CRC, so no field can
    // follow it: seven bytes left with max 10 give seven characters. With a negative min, n stays
    // at max and only next bounds the read.
    if (min >= 0) {
        n = left_size();
        if (n < size_t(min))
            throw std::logic_error("read ascii, min length");
        if (n > size_t(max))
            throw std::logic_error("read ascii, max length 2");
    }
    std::string text;
    text.reserve(n);
    for (size_t i = 0; i < n; ++i)
        text.push_back(char(next()));
    value = std::move(text);
    return *this;
}

data_serial_t& data_serial_unpack_t::ascii_n(const char*, std::string& value, int max, int min) {
    const size_t n = next();
    std::string text;
    text.reserve(n);
    for (size_t i = 0; i < n; ++i)
        text.push_back(char(next()));
    // Stored before the length is tested, so a refused length throws with value already replaced.
    // An optional field keeps its old content, because serialize_optional reads into a fresh
    // value.
    value = std::move(text);
    const int minimum = min < 0 ? max : min;
    if (int(n) < minimum || int(n) > max)
        throw std::logic_error("read ascii n, length");
    return *this;
}

}  // namespace sas
