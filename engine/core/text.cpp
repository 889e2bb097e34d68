#include "engine/core/text.h"

#include <cctype>
#include <stdexcept>

namespace engine {

namespace {

// Only the ASCII letters fold; the result is the byte as a signed value.
int foldedSigned(char c) {
    const signed char s = static_cast<signed char>(c);
    return (s >= 'a' && s <= 'z') ? s - ('a' - 'A') : s;
}

}  // namespace

int compareNoCase(const char* a, const char* b) {
    if (a == nullptr)
        a = "";
    if (b == nullptr)
        b = "";
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        const int ca = foldedSigned(*a);
        const int cb = foldedSigned(*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    // A text that ends first is the smaller, even against a byte that is
    // negative as a signed value; that keeps every prefix before its extensions.
    if (*a != '\0')
        return 1;
    if (*b != '\0')
        return -1;
    return 0;
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string lower(const std::string& text) {
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

std::string replaceAll(const std::string& text, const std::string& what, const std::string& with) {
    if (what.empty())
        throw std::invalid_argument("replaceAll: the text to replace is empty");
    std::string result;
    result.reserve(text.size());
    size_t from = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, from)) {
        result.append(text, from, at - from);
        result += with;
        from = at + what.size();
    }
    result.append(text, from, std::string::npos);
    return result;
}

std::vector<std::string> splitText(const std::string& text, const std::string& delimiter) {
    if (delimiter.empty())
        throw std::invalid_argument("splitText: the delimiter is empty");
    std::vector<std::string> pieces;
    size_t from = 0;
    while (from <= text.size()) {
        size_t at = text.find(delimiter, from);
        if (at == std::string::npos)
            at = text.size();
        if (at > from)
            pieces.emplace_back(text, from, at - from);
        from = at + delimiter.size();
    }
    return pieces;
}

}  // namespace engine
