/*
 * Formats in two passes: the first snprintf only measures, the second writes into a string with
 * one extra char for the terminator, then trimmed.
 */
#include "sas/codec/format_text.h"

#include <cstdio>
#include <stdexcept>

namespace sas {

std::string format_text(const char* format, const char* name, int a, int b) {
    const int size = std::snprintf(nullptr, 0, format, name, a, b);
    if (size < 0)
        throw std::runtime_error("Error during formatting.");
    std::string text(size_t(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, name, a, b);
    text.resize(size_t(size));
    return text;
}

}  // namespace sas
