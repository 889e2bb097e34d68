#pragma once
// SAS denomination codes (00 to 1F) and their values, and the bit of each
// bill value in the bill denomination field of long poll 08.
#include <cstdint>
#include <map>
#include <vector>

namespace sas {

// The value in cents is cents / divisor.
struct denomination_t {
    uint32_t cents = 0;
    uint8_t divisor = 1;
};

using denomination_table_t = std::vector<denomination_t>;
// Bill value in whole currency units -> bit number (0 to 23) of the field.
using bill_denom_bit_table_t = std::map<uint32_t, uint8_t>;

// 32 rows indexed by the code; built once, read-only afterwards.
const denomination_table_t& get_denomination_table();
// The code of the first row with both fields equal, or std::logic_error
// "denomination not found". {2, 4} is not {1, 2}: fields, not values.
uint8_t find_denomination(const denomination_table_t& table, uint32_t cents, uint8_t divisor);

// 24 rows; built once, read-only afterwards.
const bill_denom_bit_table_t& get_bill_denom_bit_table();

// Sets (enable) or clears the bill value's bit in the four bill denomination
// bytes, bit b in byte b / 8; std::logic_error "bad value" for a value
// without a bit, bytes unchanged.
void set_bill_denom_bit(uint8_t (&bytes)[4], uint32_t value, bool enable);

}  // namespace sas
