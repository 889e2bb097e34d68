#pragma once
// The "data_element" lists of the receipt and ticket texts: records of an
// element code ("key", u8) and its text ("value", counted), no count on the
// wire, running to the end of the data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sas/codec/data_serial.h"
#include "sas/messages/field_copy.h"

namespace sas {

// {element code, text} in wire order.
using data_elements_t = std::vector<std::pair<uint8_t, std::string>>;

struct data_elements_limit_t {
    size_t records;  // "pack vector size" / "unpack vector size" beyond
    int text;        // longest "value"
};

inline void visit_data_elements(data_serial_t& visitor, data_elements_t& elements, data_elements_limit_t limit) {
    visit_list(visitor, "data_element", elements, limit.records, [&](std::pair<uint8_t, std::string>& element) {
        visit_bin8(visitor, "key", element.first);
        visitor.ascii_n("value", element.second, limit.text, 0);
    });
}

}  // namespace sas
