#pragma once
// The field visitor of the SAS messages. A message lists its fields once, in
// wire order, to a visitor (its serialize operation); the visitor decides
// what happens to each value: the byte writer and reader below turn them into
// frame bytes and back, other visitors move them to and from script tables.
// Every numeric field is passed as a uint64_t whatever its wire width, every
// text as a std::string; name is the key under which scripts see the field.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sas {

class data_serial_t {
public:
    explicit data_serial_t(bool writing) : writing(writing) {}
    virtual ~data_serial_t() = default;

    // True when the visitor takes the values out of the message (frames and
    // tables written from it), false when it puts values into the message.
    const bool writing;

    // Field bytes left before the CRC (readers); 0 for writers.
    virtual size_t left_size();
    // Whether the source of the values holds the named optional field.
    virtual bool has_field(const char* name);

    // BCD of N bytes: 2N digits, most significant byte first, tens digit in
    // the high nibble.
    virtual data_serial_t& bcd1(const char* name, uint64_t& value) = 0;
    virtual data_serial_t& bcd2(const char* name, uint64_t& value) = 0;
    virtual data_serial_t& bcd3(const char* name, uint64_t& value) = 0;
    virtual data_serial_t& bcd4(const char* name, uint64_t& value) = 0;
    virtual data_serial_t& bcd5(const char* name, uint64_t& value) = 0;
    virtual data_serial_t& bcd6(const char* name, uint64_t& value) = 0;
    virtual data_serial_t& bcd7(const char* name, uint64_t& value) = 0;
    virtual data_serial_t& bcd8(const char* name, uint64_t& value) = 0;
    virtual data_serial_t& bcd9(const char* name, uint64_t& value) = 0;
    // BCD with a leading byte count; max and min bound the count.
    virtual data_serial_t& bcd_n(const char* name, uint64_t& value, int max, int min) = 0;
    // Unsigned integers, least significant byte first.
    virtual data_serial_t& bin8(const char* name, uint64_t& value) = 0;
    virtual data_serial_t& bin16(const char* name, uint64_t& value) = 0;
    virtual data_serial_t& bin24(const char* name, uint64_t& value) = 0;
    virtual data_serial_t& bin32(const char* name, uint64_t& value) = 0;
    // A count that the message works out from what it holds (the records
    // of its list): readers read it like bin8; writers write the value they
    // are given, whatever the source of the other values holds under the
    // name. The base visits it as bin8.
    virtual data_serial_t& bin8_count(const char* name, uint64_t& value);
    // Text without a length byte: a negative min means exactly max
    // characters; otherwise a reader takes every field byte left.
    virtual data_serial_t& ascii(const char* name, std::string& value, int max, int min) = 0;
    // Text after a length byte.
    virtual data_serial_t& ascii_n(const char* name, std::string& value, int max, int min) = 0;

    // A named list of sub-records: the message passes the number of items it
    // holds, a visitor may change it, and the message resizes its list to
    // what the visitor leaves. Item i's fields follow vector_item(i).
    virtual void begin_vector(const char* name, size_t& count);
    virtual void vector_item(unsigned index);
    virtual void end_vector();

    // A BCD field whose width is known at run time (a meter's width from the
    // meter dictionary): 0 visits nothing, 1 to 9 visit bcd1 to bcd9, any
    // other width throws std::logic_error "BCD size X".
    data_serial_t& serialize_bcd(const char* name, uint64_t& value, size_t bytes);
    // A meter of `bytes` BCD bytes, visited as serialize_bcd does. SAS meters
    // roll over at their width, so writers keep the digits that fit; every
    // other BCD field refuses a value wider than itself.
    data_serial_t& serialize_meter(const char* name, uint64_t& value, size_t bytes);
    // The presence rule of every optional field; visit(Field&) runs the
    // field's own encoding. Writing: a held value is visited; an absent one
    // is skipped unless has_field answers true, and then it starts as
    // Field{} (0, empty text) and takes what the visit leaves. Reading: the
    // field is there exactly when field bytes are left, and is then read
    // into a fresh value; otherwise the member stays as it was. Each field
    // is tested on its own, so only trailing fields can be left out without
    // a reader giving their bytes to an earlier one.
    template <class Field, class Visit>
    data_serial_t& serialize_optional(const char* name, std::optional<Field>& field, Visit visit);
    // An optional counted text.
    data_serial_t& serialize_optional_string(const char* name, std::optional<std::string>& value, int max, int min);
    // An optional u8 and an optional BCD of five bytes.
    data_serial_t& serialize_optional_u8(const char* name, std::optional<uint8_t>& field);
    data_serial_t& serialize_optional_bcd5(const char* name, std::optional<uint64_t>& field);

protected:
    // True while serialize_meter visits its field.
    bool rolls_over = false;
};

template <class Field, class Visit>
data_serial_t& data_serial_t::serialize_optional(const char* name, std::optional<Field>& field, Visit visit) {
    if (writing) {
        if (!field) {
            if (!has_field(name))
                return *this;
            field.emplace();
        }
        visit(*field);
        return *this;
    }
    if (left_size() != 0) {
        Field fresh{};
        visit(fresh);
        field = std::move(fresh);
    }
    return *this;
}

// Appends one BCD byte holding the two decimal digits of value mod 100.
void append_bcd_pair(std::vector<uint8_t>& out, uint64_t value);

// 100 to the power bytes: one more than the largest value a BCD field of
// that many bytes carries (bytes at most 9).
uint64_t bcd_limit(unsigned bytes);

}  // namespace sas
