/*
 * Appends each visited field to the vector behind out, so the order of the visits is the order on
 * the wire. The BCD slots share one digit loop and the integer slots one byte loop, differing only
 * in width; counted fields push their count and then go through the uncounted path. Nothing is
 * rolled back on an exception: the bytes of earlier fields, and the count of a counted field whose
 * later check fails, stay in the vector.
 */
#include "sas/codec/data_serial_pack.h"

#include <stdexcept>

#include "engine/core/format_text.h"

namespace sas {

namespace {

// Zero has no digits here, which lets bcd_n write it as a bare count of 0 when min allows that.
unsigned decimal_digits(uint64_t value) {
    unsigned digits = 0;
    for (; value != 0; value /= 10)
        ++digits;
    return digits;
}

}  // namespace

void data_serial_pack_t::bcd(const char* name, uint64_t value, unsigned bytes) {
    // A cut amount, identifier or game number would be another figure on
    // the wire; only a meter rolls over.
    if (!rolls_over && value >= bcd_limit(bytes))
        throw std::overflow_error(engine::formatText("parameter '%s' write BCD, %llu has more than %d digits", name,
                                                     static_cast<unsigned long long>(value), int(2 * bytes)));
    // Runs from the most significant pair down: dividing by 100^k brings pair k to the bottom, and
    // append_bcd_pair ignores what lies above it. 12345 in three bytes gives 01 23 45; as a meter
    // of two bytes it gives 23 45.
    for (unsigned k = bytes; k-- > 0;)
        append_bcd_pair(*out, value / bcd_limit(k));
}

data_serial_t& data_serial_pack_t::bcd1(const char* name, uint64_t& value) { bcd(name, value, 1); return *this; }
data_serial_t& data_serial_pack_t::bcd2(const char* name, uint64_t& value) { bcd(name, value, 2); return *this; }
data_serial_t& data_serial_pack_t::bcd3(const char* name, uint64_t& value) { bcd(name, value, 3); return *this; }
data_serial_t& data_serial_pack_t::bcd4(const char* name, uint64_t& value) { bcd(name, value, 4); return *this; }
data_serial_t& data_serial_pack_t::bcd5(const char* name, uint64_t& value) { bcd(name, value, 5); return *this; }
data_serial_t& data_serial_pack_t::bcd6(const char* name, uint64_t& value) { bcd(name, value, 6); return *this; }
data_serial_t& data_serial_pack_t::bcd7(const char* name, uint64_t& value) { bcd(name, value, 7); return *this; }
data_serial_t& data_serial_pack_t::bcd8(const char* name, uint64_t& value) { bcd(name, value, 8); return *this; }
data_serial_t& data_serial_pack_t::bcd9(const char* name, uint64_t& value) { bcd(name, value, 9); return *this; }

data_serial_t& data_serial_pack_t::bcd_n(const char* name, uint64_t& value, int max, int min) {
    // Two digits share a byte, so an odd digit count rounds up: 12345 needs three bytes. A min
    // above that pads with leading zeros, so 5 with min 2 goes out as 02 00 05.
    int n = int((decimal_digits(value) + 1) / 2);
    if (n < min)
        n = min;
    else if (n > max)
        throw std::logic_error(engine::formatText("parameter '%s' write BCD, max length %d<>%d", name, max, n));
    out->push_back(uint8_t(n));
    // Through the visitor's own slot, so that a derived writer sees the field.
    if (n > 9)
        throw std::logic_error("BCD size X");
    return serialize_bcd(name, value, size_t(n));
}

void data_serial_pack_t::bin(const char*, uint64_t value, unsigned bytes) {
    // Shifting away the bits that fit leaves zero only for a value that fits: 256 in one byte
    // leaves 1 and is refused. The shift needs bytes below 8; the slots pass 1 to 4.
    if (value >> (8 * bytes) != 0)
        throw std::overflow_error("positive overflow");
    for (unsigned i = 0; i < bytes; ++i)
        out->push_back(uint8_t(value >> (8 * i)));
}

data_serial_t& data_serial_pack_t::bin8(const char* name, uint64_t& value) { bin(name, value, 1); return *this; }
data_serial_t& data_serial_pack_t::bin16(const char* name, uint64_t& value) { bin(name, value, 2); return *this; }
data_serial_t& data_serial_pack_t::bin24(const char* name, uint64_t& value) { bin(name, value, 3); return *this; }
data_serial_t& data_serial_pack_t::bin32(const char* name, uint64_t& value) { bin(name, value, 4); return *this; }

data_serial_t& data_serial_pack_t::ascii(const char* name, std::string& value, int max, int min) {
    // A negative min makes max the exact length: with max 4, three characters fail the first test
    // and five the second.
    const int minimum = min < 0 ? max : min;
    const int64_t length = int64_t(value.size());
    if (length < minimum)
        throw std::logic_error(engine::formatText("parameter '%s' write ascii, min length %d<>%d", name, minimum, int(length)));
    if (length > max)
        throw std::logic_error("write ascii, length");
    out->insert(out->end(), value.begin(), value.end());
    return *this;
}

data_serial_t& data_serial_pack_t::ascii_n(const char* name, std::string& value, int max, int min) {
    // Tested before the cast to one byte, which would turn a length of 256 into 0.
    if (value.size() > 255)
        throw std::overflow_error("positive overflow");
    out->push_back(uint8_t(value.size()));
    return ascii(name, value, max, min);
}

}  // namespace sas
