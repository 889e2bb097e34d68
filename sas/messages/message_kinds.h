#pragma once
// The kinds of SAS message between the frame's base classes and the concrete
// classes of each long poll.
#include <cstdint>

#include "sas/codec/sas_data.h"

namespace sas {

// A read poll without data: address and command only, no CRC.
class sas_data_pool_R_t : public sas_data_pool_t {
public:
    explicit sas_data_pool_R_t(uint8_t command) : sas_data_pool_t(command, false, false) {}
};

// The read poll of one code, named after it (sas_data_pool_1A_t).
template <uint8_t Code>
class sas_data_pool_R_code_t final : public sas_data_pool_R_t {
public:
    sas_data_pool_R_code_t() : sas_data_pool_R_t(Code) {}
};

// The placeholder poll of the event answer FF: command 0, no CRC, no fields.
class sas_pool_null_t final : public sas_data_pool_t {
public:
    sas_pool_null_t() : sas_data_pool_t(0, false, false) {}
};

}  // namespace sas
