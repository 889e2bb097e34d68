#pragma once
// Small helpers of the code that reads query results: the map of a value,
// and the engine log's error line.
#include "script/tree_var.h"

#include <string>

namespace vek {

// The shared map of a map value; qm2::tree_var_cast_error "type is not map" otherwise.
const qm2::TreeVarMapPtr& asMap(const qm2::tree_var_t& value);

// "error: " followed by the text, through the engine log.
void logError(const std::string& text);

}  // namespace vek
