#pragma once
// The base of the test visitors that fill or list a message's fields: each
// BCD and binary number reaches one operation with its width in bytes, and
// a counted text reaches the text operation.
#include <cstdint>
#include <string>

#include "sas/codec/data_serial.h"

namespace sas_test {

class width_visitor_t : public sas::data_serial_t {
public:
    width_visitor_t() : data_serial_t(true) {}

// Each encoding of a number, bound to its kind and width: bcdN of N bytes,
// binN of N bits.
#define VEK_BCD(bytes) \
    sas::data_serial_t& bcd##bytes(const char* n, uint64_t& v) override { return bcd(n, v, bytes); }
#define VEK_BIN(bits) \
    sas::data_serial_t& bin##bits(const char* n, uint64_t& v) override { return bin(n, v, bits / 8); }
    // clang-format off
    VEK_BCD(1) VEK_BCD(2) VEK_BCD(3) VEK_BCD(4) VEK_BCD(5) VEK_BCD(6) VEK_BCD(7) VEK_BCD(8) VEK_BCD(9)
    VEK_BIN(8) VEK_BIN(16) VEK_BIN(24) VEK_BIN(32)
    // clang-format on
#undef VEK_BIN
#undef VEK_BCD

    sas::data_serial_t& ascii_n(const char* n, std::string& v, int max, int min) override {
        return ascii(n, v, max, min);
    }

protected:
    virtual sas::data_serial_t& bcd(const char* n, uint64_t& v, unsigned bytes) = 0;
    virtual sas::data_serial_t& bin(const char* n, uint64_t& v, unsigned bytes) = 0;
};

}  // namespace sas_test
