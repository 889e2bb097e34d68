#pragma once
// Reading and writing one pixel of each uncompressed format as four 8-bit
// channels. The conversions are built from these at compile time, so that
// the inner loops carry no per-pixel format dispatch.
#include <cstdint>
#include <cstring>

#include "engine/render/texture_format.h"

namespace engine::pixel {

struct Channels {
    uint8_t r, g, b, a;
};

// Expanding a 5- or 6-bit field to 8 bits: floor(v * 255 / max).
struct ExpandTables {
    uint8_t five[32];
    uint8_t six[64];
};

constexpr ExpandTables makeExpandTables() {
    ExpandTables t{};
    for (unsigned v = 0; v < 32; ++v)
        t.five[v] = uint8_t(v * 255 / 31);
    for (unsigned v = 0; v < 64; ++v)
        t.six[v] = uint8_t(v * 255 / 63);
    return t;
}

inline constexpr ExpandTables kExpand = makeExpandTables();

// 16-bit formats are little-endian words whatever the host's byte order.
inline uint16_t loadWord(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline void storeWord(uint8_t* p, unsigned word) {
    p[0] = uint8_t(word);
    p[1] = uint8_t(word >> 8);
}

template <TextureFormat F>
struct Format;

template <>
struct Format<TextureFormat::A8> {
    static Channels read(const uint8_t* p) { return {255, 255, 255, p[0]}; }
    static void write(uint8_t* p, Channels c) { p[0] = c.a; }
    // Only alpha is written, so premultiplying changes nothing that is stored.
    static uint8_t keptAlpha(uint8_t) { return 255; }
};

template <>
struct Format<TextureFormat::L8> {
    static Channels read(const uint8_t* p) { return {p[0], p[0], p[0], 255}; }
    static void write(uint8_t* p, Channels c) { p[0] = uint8_t((c.r + c.g + c.b) / 3); }
    static uint8_t keptAlpha(uint8_t) { return 255; }
};

// Conversions see only the luminance byte; the alpha byte belongs to the
// GPU upload and is left as it was.
template <>
struct Format<TextureFormat::A8L8> {
    static Channels read(const uint8_t* p) { return {p[0], p[0], p[0], 255}; }
    static void write(uint8_t* p, Channels c) { p[0] = uint8_t((c.r + c.g + c.b) / 3); }
    static uint8_t keptAlpha(uint8_t a) { return a; }
};

template <>
struct Format<TextureFormat::R8G8B8A8> {
    static Channels read(const uint8_t* p) { return {p[0], p[1], p[2], p[3]}; }
    static void write(uint8_t* p, Channels c) {
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = c.a;
    }
    static uint8_t keptAlpha(uint8_t a) { return a; }
};

template <>
struct Format<TextureFormat::B8G8R8A8> {
    static Channels read(const uint8_t* p) { return {p[2], p[1], p[0], p[3]}; }
    static void write(uint8_t* p, Channels c) {
        p[0] = c.b;
        p[1] = c.g;
        p[2] = c.r;
        p[3] = c.a;
    }
    static uint8_t keptAlpha(uint8_t a) { return a; }
};

template <>
struct Format<TextureFormat::R8G8B8> {
    static Channels read(const uint8_t* p) { return {p[0], p[1], p[2], 255}; }
    static void write(uint8_t* p, Channels c) {
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
    static uint8_t keptAlpha(uint8_t) { return 255; }
};

template <>
struct Format<TextureFormat::R5G5B5A1> {
    static Channels read(const uint8_t* p) {
        const unsigned w = loadWord(p);
        return {kExpand.five[(w >> 11) & 31], kExpand.five[(w >> 6) & 31], kExpand.five[(w >> 1) & 31],
                uint8_t((w & 1) ? 255 : 0)};
    }
    static void write(uint8_t* p, Channels c) {
        storeWord(p, ((c.r >> 3) << 11) | ((c.g >> 3) << 6) | ((c.b >> 3) << 1) | (c.a >> 7));
    }
    static uint8_t keptAlpha(uint8_t a) { return a >= 128 ? 255 : 0; }
};

template <>
struct Format<TextureFormat::R4G4B4A4> {
    static Channels read(const uint8_t* p) {
        const unsigned w = loadWord(p);
        return {uint8_t(17 * ((w >> 12) & 15)), uint8_t(17 * ((w >> 8) & 15)), uint8_t(17 * ((w >> 4) & 15)),
                uint8_t(17 * (w & 15))};
    }
    static void write(uint8_t* p, Channels c) {
        storeWord(p, ((c.r >> 4) << 12) | ((c.g >> 4) << 8) | ((c.b >> 4) << 4) | (c.a >> 4));
    }
    static uint8_t keptAlpha(uint8_t a) { return uint8_t((a >> 4) * 17); }
};

template <>
struct Format<TextureFormat::R5G6B5> {
    static Channels read(const uint8_t* p) {
        const unsigned w = loadWord(p);
        return {kExpand.five[(w >> 11) & 31], kExpand.six[(w >> 5) & 63], kExpand.five[w & 31], 255};
    }
    static void write(uint8_t* p, Channels c) { storeWord(p, ((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3)); }
    static uint8_t keptAlpha(uint8_t) { return 255; }
};

template <>
struct Format<TextureFormat::B5G6R5> {
    static Channels read(const uint8_t* p) {
        const unsigned w = loadWord(p);
        return {kExpand.five[w & 31], kExpand.six[(w >> 5) & 63], kExpand.five[(w >> 11) & 31], 255};
    }
    static void write(uint8_t* p, Channels c) { storeWord(p, ((c.b >> 3) << 11) | ((c.g >> 2) << 5) | (c.r >> 3)); }
    static uint8_t keptAlpha(uint8_t) { return 255; }
};

// Colour multiplied by the alpha the destination format can hold; the
// alpha itself stays as read.
template <TextureFormat Destination>
inline Channels premultiply(Channels c) {
    const unsigned k = Format<Destination>::keptAlpha(c.a);
    return {uint8_t(c.r * k / 255), uint8_t(c.g * k / 255), uint8_t(c.b * k / 255), c.a};
}

}  // namespace engine::pixel
