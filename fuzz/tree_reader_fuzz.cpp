// The value-tree reader of the compact binary value encoding on arbitrary
// bytes: a tree or an error, never a crash or a leak (no reference cycle can
// be built); a tree that the writer accepts is written in a stable form.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "script/tree_codec.h"

namespace {

// The number of values the tree holds when shared maps are counted at every
// place, stopping at the limit: a few bytes of references can stand for a
// tree far too large to write out in full.
size_t expandedSize(const qm2::tree_var_t& value, size_t limit) {
    size_t count = 1;
    if (value.isMap()) {
        for (const auto& entry : value.map()) {
            if (count >= limit)
                break;
            count += expandedSize(entry.second, limit - count);
        }
    } else if (value.isVector()) {
        for (const auto& element : value.vector()) {
            if (count >= limit)
                break;
            count += expandedSize(element, limit - count);
        }
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view message(reinterpret_cast<const char*>(data), size);
    qm2::tree_var_t tree;
    try {
        tree = qm2::unserialize(message);
    } catch (const std::exception&) {
        return 0;
    }
    if (expandedSize(tree, 100000) >= 100000)
        return 0;
    std::string first;
    try {
        first = qm2::serialize(tree);
    } catch (const std::exception&) {
        return 0;  // nesting past the bound, or integers a double cannot hold
    }
    // What the writer wrote reads back. Double keys pass through their
    // six-digit text, so a second round may still round a key; from then on
    // the writing is stable byte for byte.
    const std::string second = qm2::serialize(qm2::unserialize(first));
    if (qm2::serialize(qm2::unserialize(second)) != second)
        std::abort();
    return 0;
}
