#pragma once
// Small helpers of the code that reads query results: an unsigned number,
// the map of a value, and the engine log's error line.
#include "script/tree_var.h"

#include <cstdint>
#include <string>

namespace vek {

// The unsigned 32-bit reading of a reply's number ("status", the kiosk's
// amounts): booleans, 32-bit integers as their bit pattern, and wider
// integers or doubles that equal a value from 0 to 2^32 - 1 ("numeric cast"
// otherwise, "type cast" for what is not a number).
uint32_t asUnsigned32(const qm2::tree_var_t& value);

// The shared map of a map value; qm2::tree_var_cast_error "type is not map" otherwise.
const qm2::TreeVarMapPtr& asMap(const qm2::tree_var_t& value);

// "error: " followed by the text, through the engine log.
void logError(const std::string& text);

}  // namespace vek
