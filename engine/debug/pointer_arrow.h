#pragma once
// The built-in 16 x 16 arrow that both pointers show: the SDL cursor of id
// 101 (host) and the soft pointer actor. One bit per pixel, the most
// significant bit of a row the leftmost pixel; hot spot (0, 0). A pixel is
// opaque black where its data bit is 1, opaque white where only its mask
// bit is 1, and transparent where both are 0.
#include <array>
#include <cstdint>

namespace engine {

inline constexpr int kArrowSize = 16;

inline constexpr std::array<uint16_t, kArrowSize> kArrowData = {
    0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00,
    0x7F80, 0x7C00, 0x6C00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0000,
};
inline constexpr std::array<uint16_t, kArrowSize> kArrowMask = {
    0xC000, 0xE000, 0xF000, 0xF800, 0xFC00, 0xFE00, 0xFF00, 0xFF80,
    0xFFC0, 0xFFE0, 0xFE00, 0xEF00, 0xCF00, 0x8780, 0x0780, 0x0300,
};

enum class ArrowPixel : uint8_t { Transparent, White, Black };

constexpr ArrowPixel arrowPixel(int x, int y) {
    const uint16_t bit = static_cast<uint16_t>(0x8000u >> x);
    if (kArrowData[y] & bit)
        return ArrowPixel::Black;
    return (kArrowMask[y] & bit) ? ArrowPixel::White : ArrowPixel::Transparent;
}

// The tables as SDL_CreateCursor reads them: two bytes a row, high byte first.
struct ArrowBytes {
    std::array<uint8_t, 2 * kArrowSize> data{};
    std::array<uint8_t, 2 * kArrowSize> mask{};
};

constexpr ArrowBytes arrowBytes() {
    ArrowBytes bytes;
    for (int y = 0; y < kArrowSize; ++y) {
        bytes.data[2 * y] = static_cast<uint8_t>(kArrowData[y] >> 8);
        bytes.data[2 * y + 1] = static_cast<uint8_t>(kArrowData[y]);
        bytes.mask[2 * y] = static_cast<uint8_t>(kArrowMask[y] >> 8);
        bytes.mask[2 * y + 1] = static_cast<uint8_t>(kArrowMask[y]);
    }
    return bytes;
}

}  // namespace engine
