#pragma once
// The SAS exception codes that the system knows: the byte a gaming machine
// sends in answer to a general poll, with its kind and description. The row
// index is the code, 00 to 9B; codes above have no row.
#include <array>
#include <cstdint>
#include <string>

namespace sas {

enum class exception_type_t : int32_t { N = 0, Q = 1, Q_P = 2, P = 3 };

struct exception_info_t {
    uint8_t code = 0;  // equal to the row's index in defined rows
    exception_type_t type = exception_type_t::N;
    std::string desc;  // empty in rows that are not defined

    bool defined() const { return type != exception_type_t::N || !desc.empty(); }
};

inline constexpr size_t exception_table_size = 0x9C;
using exception_table_t = std::array<exception_info_t, exception_table_size>;

// Built once (concurrent first callers wait), read-only afterwards. Look a
// code up with at(): a code above 9B throws std::out_of_range.
const exception_table_t& get_exception_table();

// The letter scripts see: "N", "Q", "Q/P", "P", or "" for any other value.
const char* exception_type_name(exception_type_t type);

}  // namespace sas
