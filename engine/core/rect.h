#pragma once
// An integer rectangle in pixels: the part of an image or of the window
// that an operation works on.

namespace engine {

struct Rect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;

    constexpr Rect() = default;
    constexpr Rect(int x_, int y_, int w_, int h_) : x(x_), y(y_), w(w_), h(h_) {}

    constexpr int right() const { return x + w; }
    constexpr int bottom() const { return y + h; }
    constexpr bool isEmpty() const { return w <= 0 || h <= 0; }

    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace engine
