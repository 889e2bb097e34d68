#pragma once
// The meter dictionary: every meter and machine data item exchanged by code,
// the SAS meter codes 0000-00BD the system supports and its own item codes
// from 1001 up (low byte: the long poll concerned), with the width of the
// value on the wire, the side of the link that holds it, and its scope. And
// the long-poll meter table: the meter that each single-meter long poll
// reports.
#include <cstdint>
#include <map>
#include <string>

namespace sas {

enum class meter_place_t : uint8_t { gm = 0, host = 1, all = 2 };

struct meter_info_t {
    uint16_t code = 0;
    std::string desc;
    uint8_t size = 0;  // BCD bytes, characters of a text, or bytes of a binary item
    meter_place_t place = meter_place_t::gm;
    bool per_machine = false;
    bool per_game = false;
    bool per_denom = false;
    bool is_string = false;
};

using meter_table_t = std::map<uint16_t, meter_info_t>;

struct long_poll_info_t {
    uint16_t code = 0;
    std::string desc;
};

using long_poll_meter_table_t = std::map<uint16_t, long_poll_info_t>;

// Both built once (concurrent first callers wait), read-only afterwards.
const meter_table_t& get_meter_table();
const long_poll_meter_table_t& get_long_poll_meter_table();

// The row of code, or std::logic_error "meter not found".
const meter_info_t& find_meter(uint16_t code);

// Add a row while a dictionary is built; a code already present throws
// std::runtime_error "meter code duplicate" and changes nothing.
void add_machine_meter(meter_table_t& table, uint16_t code, std::string desc, uint8_t size, bool per_game,
                       bool per_denom, bool is_string, meter_place_t place);
void add_meter(meter_table_t& table, uint16_t code, std::string desc, uint8_t size, bool per_machine, bool per_game,
               bool per_denom, bool is_string, meter_place_t place);
// Adds or replaces a row of a long-poll meter table.
void add_long_poll_meter(long_poll_meter_table_t& table, uint16_t code, std::string desc);

// The text scripts see: "gm", "host" or "all"; any other value gives "gm".
const char* meter_place_name(meter_place_t place);

}  // namespace sas
