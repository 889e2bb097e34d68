#pragma once
// printf-style texts of the codec's errors.
#include <string>

namespace sas {

// The formatted text; std::runtime_error "Error during formatting." when
// the formatter reports an error.
std::string format_text(const char* format, const char* name, int a, int b);

}  // namespace sas
