/*
 * Clamps colour channels, parses hexadecimal colours and wraps angles, in functions that keep no
 * state between calls.
 */
#include "spine/spine_types.h"

#include <algorithm>
#include <cmath>

namespace spine {

void Color::clamp() {
    r = std::clamp(r, 0.0f, 1.0f);
    g = std::clamp(g, 0.0f, 1.0f);
    b = std::clamp(b, 0.0f, 1.0f);
    a = std::clamp(a, 0.0f, 1.0f);
}

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

bool parseHexColor(const std::string& text, Color& color, bool withAlpha) {
    const size_t channels = withAlpha ? 4 : 3;
    if (text.size() != channels * 2)
        return false;
    // Digits go here first, so a bad one leaves color untouched; without alpha, color.a keeps its
    // old value.
    float values[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < channels; ++i) {
        const int high = hexDigit(text[i * 2]);
        const int low = hexDigit(text[i * 2 + 1]);
        if (high < 0 || low < 0)
            return false;
        values[i] = float(high * 16 + low) / 255.0f;
    }
    color.r = values[0];
    color.g = values[1];
    color.b = values[2];
    if (withAlpha)
        color.a = values[3];
    return true;
}

float wrapDegrees(float degrees) {
    // std::fmod keeps the sign, so 270 becomes -90, while -180 becomes 180 because the lower end
    // is excluded.
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped > 180.0f)
        wrapped -= 360.0f;
    else if (wrapped <= -180.0f)
        wrapped += 360.0f;
    return wrapped;
}

// Adds or takes off at most one turn, so the input must already lie within 3 pi of zero.
float wrapRadians(float r) {
    if (r > kPi)
        r -= 2 * kPi;
    else if (r < -kPi)
        r += 2 * kPi;
    return r;
}

}  // namespace spine
