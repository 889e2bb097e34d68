#include "script/tree_key.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace qm2 {

namespace {

tree_var_t fromInteger(int64_t value) {
    if (value >= INT32_MIN && value <= INT32_MAX)
        return tree_var_t(static_cast<int32_t>(value));
    return tree_var_t(value);
}

// Whether the text starts with the three letters, in either case.
bool startsWithLetters(const char* text, size_t length, const char* letters) {
    if (length < 3)
        return false;
    for (size_t i = 0; i < 3; ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != letters[i])
            return false;
    return true;
}

// False for texts that neither strtol nor strtod could read as a number, so
// that ordinary names skip the two conversions. Of the texts that start with
// a letter, strtod reads only infinities and NaNs.
bool mayBeNumber(const char* text, size_t length) {
    if (length == 0)
        return false;
    const auto first = static_cast<unsigned char>(text[0]);
    return std::isspace(first) || std::isdigit(first) || first == '+' || first == '-' || first == '.' ||
           startsWithLetters(text, length, "inf") || startsWithLetters(text, length, "nan");
}

}  // namespace

std::optional<tree_var_t> keyTextNumber(const std::string& text) { return keyTextNumber(text.c_str(), text.size()); }

std::optional<tree_var_t> keyTextNumber(const char* text, size_t length) {
    if (!mayBeNumber(text, length))
        return std::nullopt;
    const char* begin = text;
    // An embedded NUL ends the C conversions early, so such a text never
    // reaches the end and stays a text.
    const char* end = begin + length;
    char* stop = nullptr;
    errno = 0;
    const long long integer = std::strtoll(begin, &stop, 10);
    if (stop != begin && stop == end && errno != ERANGE)
        return fromInteger(integer);
    const double number = std::strtod(begin, &stop);
    if (stop != begin && stop == end && !std::isnan(number))
        return tree_var_t(number);
    return std::nullopt;
}

tree_var_t normalisedKey(const tree_var_index_t& key) {
    switch (key.index()) {
        case 0: return fromInteger(std::get<int64_t>(key));  // its decimal text reads back as itself
        case 1: {
            std::string text = streamText(std::get<double>(key));
            std::optional<tree_var_t> number = keyTextNumber(text);
            return number ? std::move(*number) : tree_var_t(std::move(text));
        }
        default: {
            const std::string& text = std::get<std::string>(key);
            std::optional<tree_var_t> number = keyTextNumber(text);
            return number ? std::move(*number) : tree_var_t(text);
        }
    }
}

}  // namespace qm2
