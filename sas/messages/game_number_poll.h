#pragma once
// The polls whose only field is the number of the game asked about.
#include <cstdint>

#include "sas/codec/sas_data.h"
#include "sas/messages/field_copy.h"

namespace sas {

class sas_data_pool_M_game_t : public sas_data_pool_t {
public:
    explicit sas_data_pool_M_game_t(uint8_t command) : sas_data_pool_t(command, true, false) {}

    // "game_number", BCD 2.
    void serialize(data_serial_t& visitor) override { visit_bcd(visitor, "game_number", game_number, 2); }

    uint16_t game_number = 0;
};

// The game-number poll of one code, named after it (sas_data_pool_95_t).
template <uint8_t Code>
class sas_data_pool_M_game_code_t final : public sas_data_pool_M_game_t {
public:
    sas_data_pool_M_game_code_t() : sas_data_pool_M_game_t(Code) {}
};

}  // namespace sas
