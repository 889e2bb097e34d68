#pragma once
// How message fields reach a visitor. A field of any unsigned width goes as
// a uint64_t and comes back narrowed to the field's own width: writing
// visitors leave the value as it was, reading ones replace it. Optional
// fields and lists follow one rule each, given here once.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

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

// A meter: it rolls over at its width (data_serial_t::serialize_meter).
template <class Field>
void visit_meter(data_serial_t& visitor, const char* name, Field& field, size_t bytes) {
    visit_field(field, [&](uint64_t& v) { visitor.serialize_meter(name, v, bytes); });
}

// One of the visitor's numeric encodings (bin8, bcd4, ...).
using number_encoding_t = data_serial_t& (data_serial_t::*)(const char*, uint64_t&);

// A numeric field of any unsigned width through the given encoding.
template <class Field>
void visit_as(data_serial_t& visitor, const char* name, Field& field, number_encoding_t encoding) {
    visit_field(field, [&](uint64_t& v) { (visitor.*encoding)(name, v); });
}

// An optional numeric field of any unsigned width, under the presence rule
// of data_serial_t::serialize_optional, through the given encoding.
template <class Field>
void visit_optional(data_serial_t& visitor, const char* name, std::optional<Field>& field, number_encoding_t encoding) {
    visitor.serialize_optional(name, field, [&](Field& held) { visit_as(visitor, name, held, encoding); });
}

// An optional text without a length byte: exactly `length` characters.
inline void visit_optional_ascii(data_serial_t& visitor, const char* name, std::optional<std::string>& field,
                                 int length) {
    visitor.serialize_optional(name, field, [&](std::string& text) { visitor.ascii(name, text, length, -1); });
}

// A named list of at most `limit` items without a count on the wire. The
// visitor may change the count that begin_vector announces (the script
// tables do), and the list is resized to it, new items Item{}. Writing more
// than `limit` items throws std::logic_error "pack vector size" before any
// item is visited; reading runs while field bytes are left and throws
// "unpack vector size" for the item after the limit. visit_item(Item&)
// visits one item's fields.
template <class Item, class VisitItem>
void visit_list(data_serial_t& visitor, const char* name, std::vector<Item>& list, size_t limit, VisitItem visit_item) {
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
            Item item{};
            visit_item(item);
            list.push_back(std::move(item));
        }
    }
    visitor.end_vector();
}

}  // namespace sas
