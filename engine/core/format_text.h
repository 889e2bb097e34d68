#pragma once
// printf-style formatting into a string of exactly the length the output
// needs: the text is measured first, so no fixed buffer ever cuts it short.
#include <cstdarg>
#include <string>

namespace engine {

// Throws std::runtime_error("Error during formatting.") when the C library
// cannot format (a width or an output it cannot count, a character it cannot
// convert) or the output would be 2,147,483,647 characters or longer.
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatTextVa(const char* format, va_list args) __attribute__((format(printf, 1, 0)));

}  // namespace engine
