/*
 * Translates between SAS codes and money values using two constant arrays in which position
 * carries meaning: a row's index is its denomination code or its bit number. Each getter builds
 * its container from an array on the first call, which C++ runs once even with concurrent callers,
 * and returns that same object afterwards.
 */
#include "sas/codec/denomination_table.h"

#include <stdexcept>

namespace sas {

namespace {

// Indexed by the SAS denomination code; not in value order (0B is 20 cents,
// 17 is 2 cents).
constexpr denomination_t denominations[] = {
    {0, 1},      {1, 1},      {5, 1},      {10, 1},     {25, 1},     {50, 1},     {100, 1},    {500, 1},
    {1000, 1},   {2000, 1},   {10000, 1},  {20, 1},     {200, 1},    {250, 1},    {2500, 1},   {5000, 1},
    {20000, 1},  {25000, 1},  {50000, 1},  {100000, 1}, {200000, 1}, {250000, 1}, {500000, 1}, {2, 1},
    {3, 1},      {15, 1},     {40, 1},     {1, 2},      {1, 4},      {1, 5},      {1, 10},     {1, 20},
};
// Catches a lost or added row, which would shift the codes of the rows after it, but not two
// swapped rows.
static_assert(std::size(denominations) == 32);

// Bill value in whole currency units, in the order of their bits.
constexpr uint32_t bill_values[] = {
    1,   2,    5,    10,   20,    25,    50,    100,   200,    250,    500,    1000,
    2000, 2500, 5000, 10000, 20000, 25000, 50000, 100000, 200000, 250000, 500000, 1000000,
};

}  // namespace

const denomination_table_t& get_denomination_table() {
    static const denomination_table_t table(std::begin(denominations), std::end(denominations));
    return table;
}

uint8_t find_denomination(const denomination_table_t& table, uint32_t cents, uint8_t divisor) {
    // Cents 1 with divisor 2 matches row 27, so the code is 0x1B.
    for (size_t code = 0; code < table.size(); ++code)
        if (table[code].cents == cents && table[code].divisor == divisor)
            return uint8_t(code);
    throw std::logic_error("denomination not found");
}

const bill_denom_bit_table_t& get_bill_denom_bit_table() {
    static const bill_denom_bit_table_t table = [] {
        bill_denom_bit_table_t bits;
        // The array index becomes the bit number, so reordering bill_values changes the wire
        // format.
        for (uint8_t bit = 0; bit < std::size(bill_values); ++bit)
            bits[bill_values[bit]] = bit;
        return bits;
    }();
    return table;
}

void set_bill_denom_bit(uint8_t (&bytes)[4], uint32_t value, bool enable) {
    const bill_denom_bit_table_t& bits = get_bill_denom_bit_table();
    const auto row = bits.find(value);
    if (row == bits.end())
        throw std::logic_error("bad value");
    // Value 100 has bit 7, giving mask 0x80 in byte 0; 200 has bit 8, giving mask 0x01 in byte 1.
    // The highest bit is 23, so the fourth byte is never touched.
    const uint8_t mask = uint8_t(1u << (row->second % 8));
    uint8_t& byte = bytes[row->second / 8];
    byte = enable ? uint8_t(byte | mask) : uint8_t(byte & ~mask);
}

}  // namespace sas
