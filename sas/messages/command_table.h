#pragma once
// The long-poll command table: one entry per code byte (0-255) with the long
// poll's type, the factories of its poll and answer classes, the fixed frame
// length of each (0: variable), and its description. A frame is built or
// decoded from the code byte alone.
#include <array>
#include <cstdint>

#include "sas/codec/sas_data.h"

namespace sas {

// The long-poll types of the standard: none (no such long poll), S, R, M, G.
enum poll_type_t : int32_t {
    poll_type_none = 0,
    poll_type_set = 1,        // S: set or command poll
    poll_type_read = 2,       // R: read poll without data
    poll_type_game = 3,       // M: poll addressed to a game number
    poll_type_broadcast = 4,  // G: set poll the host may send to address 0
};

struct command_info_t {
    uint8_t command = 0;    // the entry's own code; 0 in an empty entry
    int32_t poll_type = 0;  // poll_type_t; 0 = unknown code
    message_factory_t poll_factory;
    uint8_t poll_length = 0;  // whole frame, address to CRC; 0 = variable
    message_factory_t response_factory;
    uint8_t response_length = 0;
    const char* description = nullptr;  // static; null in an empty entry

    // A code can be known (type, lengths and description) while its classes
    // are not built yet: then both factories are empty. Test before calling.
    bool known() const { return poll_type != poll_type_none; }
    bool has_classes() const { return bool(poll_factory) && bool(response_factory); }
};

using command_table_t = std::array<command_info_t, 256>;

// Built once, thread-safely, by the first call (concurrent first callers
// wait for the whole build); the exception and denomination tables are built
// with it. Read-only afterwards.
const command_table_t& get_command_table();

}  // namespace sas
