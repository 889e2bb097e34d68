#pragma once
// The value tree in the compact binary value encoding: serialize writes one
// tree as a message, unserialize reads one back.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/tree_var.h"
#include "script/value_encoding.h"

namespace qm2 {

// Per-message state of the writer: fresh for each message.
struct serialize_state_t {
    encoding::StringListWriter strings;
};

// Per-message state of the reader: fresh for each message.
struct unserialize_state_t {
    // The maps in the order of their opening tags; a reference names one by index.
    std::vector<TreeVarMapPtr> tables;
    // Whether each map of `tables` has been read to its end. A reference to
    // an open map would make the map contain itself, which shared ownership
    // can never free, so such a reference is refused.
    std::vector<bool> complete;
};

// Appends the message of value to out. Maps are written in full wherever they
// occur; a map or vector that contains itself fails with
// std::logic_error("serialize: structure contains a cycle"). A value holding
// no alternative is written as nil when lenient, else fails with
// std::logic_error("serialize: structure contains unsupported data types").
// On an exception out holds the bytes written so far. Always returns true.
bool serialize(serialize_state_t& state, const tree_var_t& value, std::string& out, bool lenient);

// Reads one value starting at pos into result; pos becomes the position after
// it and tag the value's tag byte. Errors are std::runtime_error texts
// starting "unserialize error ", std::overflow_error("conversion") for a
// positive integer of 2^63 or more, std::runtime_error("objects or arrays are
// not supported in the json index") for a container used as a key, and
// tree_var_cast_error("type cast") for a nil key. result is untouched on error.
void unserialize(tree_var_t& result, unserialize_state_t& state, std::string_view data, size_t& pos,
                 uint8_t& tag);

// Convenience forms of the usual call: a fresh state, not lenient, from position 0.
std::string serialize(const tree_var_t& value);
tree_var_t unserialize(std::string_view data);

}  // namespace qm2
