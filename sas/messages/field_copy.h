#pragma once
// A message field of any unsigned width goes to a visitor as a uint64_t and
// comes back narrowed to the field's own width: writing visitors leave the
// value as it was, reading ones replace it.
#include <cstdint>

#include "sas/codec/data_serial.h"

namespace sas {

template <class Field, class Visit>
void visit_field(Field& field, Visit visit) {
    uint64_t value = field;
    visit(value);
    field = Field(value);
}

template <class Field>
void visit_bin8(data_serial_t& visitor, const char* name, Field& field) {
    visit_field(field, [&](uint64_t& v) { visitor.bin8(name, v); });
}

template <class Field>
void visit_bin16(data_serial_t& visitor, const char* name, Field& field) {
    visit_field(field, [&](uint64_t& v) { visitor.bin16(name, v); });
}

template <class Field>
void visit_bcd(data_serial_t& visitor, const char* name, Field& field, size_t bytes) {
    visit_field(field, [&](uint64_t& v) { visitor.serialize_bcd(name, v, bytes); });
}

}  // namespace sas
