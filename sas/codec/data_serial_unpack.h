#pragma once
// The byte reader: reads every field of a message from a received frame.
// With a CRC, the last two bytes of the frame are never field bytes.
#include <cstddef>
#include <cstdint>

#include "sas/codec/data_serial.h"
#include "sas/codec/unpack_buffer.h"

namespace sas {

class data_serial_unpack_t : public data_serial_t {
public:
    data_serial_unpack_t(unpack_buffer_t& in, bool with_crc) : data_serial_t(false), in(&in), with_crc(with_crc) {}

    // Bytes left before the CRC; std::logic_error "read left size" when a
    // frame with CRC has one byte or none left.
    size_t left_size() override;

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

    // std::logic_error "read eof, parameter: <name>" when fewer than n field
    // bytes are left.
    void require(const char* name, size_t n);

    unpack_buffer_t* in;  // not owned
    bool with_crc;

private:
    uint8_t next();  // std::out_of_range past the end
    uint64_t read_bcd();
    uint64_t bcd(const char* name, unsigned bytes);
    uint64_t bin(const char* name, unsigned bytes);
};

}  // namespace sas
