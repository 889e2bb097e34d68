#include "engine/core/format_text.h"

#include <climits>
#include <cstdio>
#include <stdexcept>

namespace engine {

std::string formatText(const char* format, ...) {
    va_list args;
    va_start(args, format);
    try {
        std::string text = formatTextVa(format, args);
        va_end(args);
        return text;
    } catch (...) {
        va_end(args);
        throw;
    }
}

std::string formatTextVa(const char* format, va_list args) {
    // The arguments are read twice, once to measure and once to print.
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, args);
    // A length of INT_MAX leaves no room for the terminator in an int count.
    if (length < 0 || length == INT_MAX) {
        va_end(again);
        throw std::runtime_error("Error during formatting.");
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    va_end(again);
    text.resize(static_cast<size_t>(length));
    return text;
}

}  // namespace engine
