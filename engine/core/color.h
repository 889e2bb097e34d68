#pragma once
// The engine's colour: four 8-bit channels, stored in memory in the order
// alpha, red, green, blue. Scripts and colour text use the integer form
// 0xRRGGBBAA; vertices carry the bytes red, green, blue, alpha, which is
// the little-endian word 0xAABBGGRR.
#include <cstdint>
#include <string>

namespace engine {

// The product of two 8-bit values as the drawing code forms it: u * v / 255, truncated.
constexpr uint8_t multiplyChannel(uint8_t u, uint8_t v) {
    return static_cast<uint8_t>(unsigned(u) * unsigned(v) / 255u);
}

class Color {
public:
    // All four channels 0 (transparent black).
    constexpr Color() = default;
    constexpr Color(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255)
        : _a(alpha), _r(red), _g(green), _b(blue) {}
    // From the integer form 0xRRGGBBAA (red in bits 31-24, alpha in bits 7-0).
    constexpr explicit Color(uint32_t rrggbbaa)
        : _a(uint8_t(rrggbbaa)), _r(uint8_t(rrggbbaa >> 24)), _g(uint8_t(rrggbbaa >> 16)),
          _b(uint8_t(rrggbbaa >> 8)) {}

    static constexpr Color white() { return Color(255, 255, 255, 255); }
    static constexpr Color black() { return Color(0, 0, 0, 255); }

    constexpr uint8_t r() const { return _r; }
    constexpr uint8_t g() const { return _g; }
    constexpr uint8_t b() const { return _b; }
    constexpr uint8_t a() const { return _a; }
    constexpr void setR(uint8_t value) { _r = value; }
    constexpr void setG(uint8_t value) { _g = value; }
    constexpr void setB(uint8_t value) { _b = value; }
    constexpr void setA(uint8_t value) { _a = value; }

    // Back to the integer form 0xRRGGBBAA.
    constexpr uint32_t rgba() const {
        return (uint32_t(_r) << 24) | (uint32_t(_g) << 16) | (uint32_t(_b) << 8) | uint32_t(_a);
    }
    // The vertex form: bytes red, green, blue, alpha read as a little-endian
    // word, i.e. 0xAABBGGRR.
    constexpr uint32_t vertexWord() const {
        return (uint32_t(_a) << 24) | (uint32_t(_b) << 16) | (uint32_t(_g) << 8) | uint32_t(_r);
    }
    static constexpr Color fromVertexWord(uint32_t aabbggrr) {
        return Color(uint8_t(aabbggrr), uint8_t(aabbggrr >> 8), uint8_t(aabbggrr >> 16),
                     uint8_t(aabbggrr >> 24));
    }

    constexpr Color withAlpha(uint8_t alpha) const { return Color(_r, _g, _b, alpha); }
    // Red, green and blue multiplied by alpha; alpha unchanged.
    constexpr Color premultiplied() const {
        return Color(multiplyChannel(_r, _a), multiplyChannel(_g, _a), multiplyChannel(_b, _a), _a);
    }

    friend constexpr bool operator==(const Color&, const Color&) = default;

private:
    // Declaration order is the memory order: alpha, red, green, blue.
    uint8_t _a = 0;
    uint8_t _r = 0;
    uint8_t _g = 0;
    uint8_t _b = 0;
};

static_assert(sizeof(Color) == 4);

// Channel by channel product u * v / 255.
constexpr Color operator*(const Color& x, const Color& y) {
    return Color(multiplyChannel(x.r(), y.r()), multiplyChannel(x.g(), y.g()),
                 multiplyChannel(x.b(), y.b()), multiplyChannel(x.a(), y.a()));
}

// Reads colour text: six hexadecimal digits are red, green, blue (opaque),
// eight are red, green, blue, alpha; digit case does not matter. A text of
// five characters or fewer (or null) gives opaque white. Text that does not
// start with hex digits (after optional blanks and "0x") reads as 0; with
// more than eight digits the last eight count.
Color hexToColor(const char* text);
inline Color hexToColor(const std::string& text) { return hexToColor(text.c_str()); }

// Eight lower-case hexadecimal digits: red, green, blue, alpha.
std::string colorToHex(const Color& color);

}  // namespace engine
