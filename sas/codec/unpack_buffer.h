#pragma once
// One received SAS frame and the read position into it.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sas {

struct unpack_buffer_t {
    std::vector<uint8_t> data;  // the frame starts at index 0
    size_t pos = 0;             // next byte to read; every read advances it by one
};

}  // namespace sas
