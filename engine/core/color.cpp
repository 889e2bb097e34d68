#include "engine/core/color.h"

#include <cstdio>
#include <cstring>

#include "engine/core/text.h"

namespace engine {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Reads one hexadecimal number the way a "%x" scan starts (blanks, an
// optional "0x"), 0 when no digit follows. Shifting in 32 bits keeps the
// last eight digits of a longer run instead of overflowing.
uint32_t scanHex(const char* text) {
    while (isBlank(*text))
        ++text;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && hexDigitValue(text[2]) >= 0)
        text += 2;
    uint32_t value = 0;
    for (int digit = hexDigitValue(*text); digit >= 0; digit = hexDigitValue(*++text))
        value = (value << 4) | uint32_t(digit);
    return value;
}

}  // namespace

Color hexToColor(const char* text) {
    if (text == nullptr)
        return Color::white();
    const size_t length = std::strlen(text);
    if (length <= 5)
        return Color::white();
    uint32_t value = scanHex(text);
    if (length == 6)
        value = (value << 8) | 0xFFu;  // red, green, blue only: opaque
    return Color(value);
}

std::string colorToHex(const Color& color) {
    char text[9];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x", color.r(), color.g(), color.b(), color.a());
    return std::string(text, 8);
}

}  // namespace engine
