#pragma once
// How the tree writer turns a map key into the key it writes: through the
// key's text, so that texts holding numbers become numeric keys and a map
// from JSON with the members "1" and "2" is written as a sequence.
#include <optional>
#include <string>

#include "script/tree_var.h"

namespace qm2 {

// The number a key text stands for: a 32-bit or 64-bit integer when the text
// is a base-10 integer in that range (strtol rules: leading white space, a
// sign, digits, nothing after), else a double when strtod reads the whole
// text. Nothing when the text stays a text, which includes a text that reads
// as NaN: a NaN key could be stored by no reader, so the entry would be lost.
std::optional<tree_var_t> keyTextNumber(const std::string& text);
// The same for the length bytes at text, which must be followed by a NUL.
std::optional<tree_var_t> keyTextNumber(const char* text, size_t length);

// The key as a tree value: its number as above, else its text. A double key
// goes through its stream text (six significant digits, so 1234567.5 becomes
// the double 1234570).
tree_var_t normalisedKey(const tree_var_index_t& key);

}  // namespace qm2
