#pragma once
// The byte writer: appends every field of a message to a frame.
#include <cstdint>
#include <vector>

#include "sas/codec/data_serial.h"

namespace sas {

class data_serial_pack_t : public data_serial_t {
public:
    explicit data_serial_pack_t(std::vector<uint8_t>& out) : data_serial_t(true), out(&out) {}

    // A value wider than a bcdN field is refused (std::overflow_error naming
    // the field), except in a meter (serialize_meter), which keeps the
    // digits that fit.
    data_serial_t& bcd1(const char* name, uint64_t& value) override;
    data_serial_t& bcd2(const char* name, uint64_t& value) override;
    data_serial_t& bcd3(const char* name, uint64_t& value) override;
    data_serial_t& bcd4(const char* name, uint64_t& value) override;
    data_serial_t& bcd5(const char* name, uint64_t& value) override;
    data_serial_t& bcd6(const char* name, uint64_t& value) override;
    data_serial_t& bcd7(const char* name, uint64_t& value) override;
    data_serial_t& bcd8(const char* name, uint64_t& value) override;
    data_serial_t& bcd9(const char* name, uint64_t& value) override;
    data_serial_t& bcd_n(const char* name, uint64_t& value, int max, int min) override;
    data_serial_t& bin8(const char* name, uint64_t& value) override;
    data_serial_t& bin16(const char* name, uint64_t& value) override;
    data_serial_t& bin24(const char* name, uint64_t& value) override;
    data_serial_t& bin32(const char* name, uint64_t& value) override;
    data_serial_t& ascii(const char* name, std::string& value, int max, int min) override;
    data_serial_t& ascii_n(const char* name, std::string& value, int max, int min) override;

    std::vector<uint8_t>* out;  // not owned

private:
    void bcd(const char* name, uint64_t value, unsigned bytes);
    void bin(const char* name, uint64_t value, unsigned bytes);
};

}  // namespace sas
