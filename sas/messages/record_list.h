#pragma once
// A named list of records without a count on the wire: written item by item
// from the count the message holds (a visitor may change that count first,
// as the script tables do), read while field bytes are left before the CRC.
// Each message gives its own limit.
#include <cstddef>
#include <stdexcept>

#include "sas/codec/data_serial.h"

namespace sas {

// visit_item(item) visits the fields of one record; a record read from bytes
// starts value-initialised. More than limit records throw "pack vector
// size" before any is written, or "unpack vector size" when one more is read.
template <class List, class VisitItem>
void visit_record_list(data_serial_t& visitor, const char* name, List& list, size_t limit, VisitItem visit_item) {
    size_t count = list.size();
    visitor.begin_vector(name, count);
    list.resize(count);
    if (visitor.writing) {
        if (list.size() > limit)
            throw std::logic_error("pack vector size");
        for (size_t i = 0; i < list.size(); ++i) {
            visitor.vector_item(unsigned(i));
            visit_item(list[i]);
        }
    } else {
        while (visitor.left_size() != 0) {
            if (list.size() >= limit)
                throw std::logic_error("unpack vector size");
            visitor.vector_item(unsigned(list.size()));
            typename List::value_type item{};
            visit_item(item);
            list.push_back(item);
        }
    }
    visitor.end_vector();
}

}  // namespace sas
