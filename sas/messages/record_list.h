#pragma once
// A list of {code, value} records (the meters of 2F, the progressive levels
// of 86 and 87) as a visitor walks it: announced with the number of records
// held, resized to the number the visitor leaves (a script table may hold
// more or fewer), new records {0, 0}; a list longer than its message allows
// is refused before any record is written, and one record too many is
// refused while reading.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "sas/codec/data_serial.h"

namespace sas {

using code_value_records_t = std::vector<std::pair<uint8_t, uint64_t>>;

template <class List>
void begin_record_list(data_serial_t& visitor, const char* name, List& list, size_t limit) {
    size_t count = list.size();
    visitor.begin_vector(name, count);
    list.resize(count);
    if (visitor.writing && list.size() > limit)
        throw std::logic_error("pack vector size");
}

// Before reading one more record.
template <class List>
void check_record_room(const List& list, size_t limit) {
    if (list.size() >= limit)
        throw std::logic_error("unpack vector size");
}

}  // namespace sas
