/*
 * Holds the parts of the field visitor that do not depend on where values come from or go to:
 * neutral defaults that a visitor may override, the choice of a BCD slot by width, and wrappers
 * for optional fields. The wrappers and dispatchers end in the virtual slots, so a derived visitor
 * sees such a field as if the message had called the slot itself.
 */
#include "sas/codec/data_serial.h"

#include <stdexcept>

namespace sas {

size_t data_serial_t::left_size() {
    return 0;
}

bool data_serial_t::has_field(const char*) {
    return false;
}

data_serial_t& data_serial_t::bin8_count(const char* name, uint64_t& value) {
    return bin8(name, value);
}

void data_serial_t::begin_vector(const char*, size_t&) {}
void data_serial_t::vector_item(unsigned) {}
void data_serial_t::end_vector() {}

data_serial_t& data_serial_t::serialize_bcd(const char* name, uint64_t& value, size_t bytes) {
    switch (bytes) {
    case 0: return *this;
    case 1: return bcd1(name, value);
    case 2: return bcd2(name, value);
    case 3: return bcd3(name, value);
    case 4: return bcd4(name, value);
    case 5: return bcd5(name, value);
    case 6: return bcd6(name, value);
    case 7: return bcd7(name, value);
    case 8: return bcd8(name, value);
    case 9: return bcd9(name, value);
    default: throw std::logic_error("BCD size X");
    }
}

data_serial_t& data_serial_t::serialize_meter(const char* name, uint64_t& value, size_t bytes) {
    // The destructor lowers the flag even when the visit throws, so a failed meter cannot leave
    // later BCD fields rolling over. It clears the flag instead of restoring it, so meter visits
    // must not nest.
    struct RollingOver {
        bool& flag;
        explicit RollingOver(bool& flag) : flag(flag) { flag = true; }
        ~RollingOver() { flag = false; }
    } scope(rolls_over);
    return serialize_bcd(name, value, bytes);
}

data_serial_t& data_serial_t::serialize_optional_string(const char* name, std::optional<std::string>& value,
                                                        int max, int min) {
    return serialize_optional(name, value, [&](std::string& text) { ascii_n(name, text, max, min); });
}

data_serial_t& data_serial_t::serialize_optional_u8(const char* name, std::optional<uint8_t>& field) {
    // The slots take a uint64_t, so the byte passes through a wider local; copying it back is what
    // delivers a value that was read.
    return serialize_optional(name, field, [&](uint8_t& byte) {
        uint64_t value = byte;
        bin8(name, value);
        byte = uint8_t(value);
    });
}

data_serial_t& data_serial_t::serialize_optional_bcd5(const char* name, std::optional<uint64_t>& field) {
    return serialize_optional(name, field, [&](uint64_t& value) { bcd5(name, value); });
}

void append_bcd_pair(std::vector<uint8_t>& out, uint64_t value) {
    // Higher digits are dropped: 1234 gives pair 34 and the byte 0x34.
    const unsigned pair = unsigned(value % 100);
    out.push_back(uint8_t(((pair / 10) << 4) | (pair % 10)));
}

uint64_t bcd_limit(unsigned bytes) {
    // Zero bytes give 1. Nine give 10^18, which fits in 64 bits; ten would overflow.
    uint64_t limit = 1;
    while (bytes--)
        limit *= 100;
    return limit;
}

}  // namespace sas
