#pragma once
// Small value types of 2D geometry shared by the scene and the drawing path:
// a point or vector, a rectangle (x, y, width, height) and an affine
// transform (a, b, c, d, x, y) that takes (px, py) to
// (a·px + c·py + x, b·px + d·py + y).

namespace engine {

template <class T>
struct VectorT2 {
    T x{};
    T y{};

    constexpr VectorT2() = default;
    constexpr VectorT2(T x_, T y_) : x(x_), y(y_) {}

    constexpr VectorT2 operator+(const VectorT2& v) const { return VectorT2(x + v.x, y + v.y); }
    constexpr VectorT2 operator-(const VectorT2& v) const { return VectorT2(x - v.x, y - v.y); }
    constexpr VectorT2 operator*(T s) const { return VectorT2(x * s, y * s); }
    friend constexpr bool operator==(const VectorT2&, const VectorT2&) = default;
};

using Vector2 = VectorT2<float>;

template <class T>
struct RectT {
    VectorT2<T> pos;
    VectorT2<T> size;

    constexpr RectT() = default;
    constexpr RectT(T x, T y, T w, T h) : pos(x, y), size(w, h) {}

    constexpr T getX() const { return pos.x; }
    constexpr T getY() const { return pos.y; }
    constexpr T getWidth() const { return size.x; }
    constexpr T getHeight() const { return size.y; }
    constexpr T getLeft() const { return pos.x; }
    constexpr T getTop() const { return pos.y; }
    constexpr T getRight() const { return pos.x + size.x; }
    constexpr T getBottom() const { return pos.y + size.y; }
    constexpr bool isEmpty() const { return size.x <= T(0) || size.y <= T(0); }

    friend constexpr bool operator==(const RectT&, const RectT&) = default;
};

using RectF = RectT<float>;

template <class T>
struct AffineTransformT {
    T a = T(1);
    T b = T(0);
    T c = T(0);
    T d = T(1);
    T x = T(0);
    T y = T(0);

    constexpr AffineTransformT() = default;
    constexpr AffineTransformT(T a_, T b_, T c_, T d_, T x_, T y_) : a(a_), b(b_), c(c_), d(d_), x(x_), y(y_) {}

    static constexpr AffineTransformT identity() { return AffineTransformT(); }

    constexpr VectorT2<T> transform(const VectorT2<T>& p) const {
        return VectorT2<T>(a * p.x + c * p.y + x, b * p.x + d * p.y + y);
    }

    // The transform that applies `local` first and then `parent`.
    static constexpr AffineTransformT combine(const AffineTransformT& parent, const AffineTransformT& local) {
        return AffineTransformT(local.a * parent.a + local.b * parent.c, local.a * parent.b + local.b * parent.d,
                                local.c * parent.a + local.d * parent.c, local.c * parent.b + local.d * parent.d,
                                local.x * parent.a + local.y * parent.c + parent.x,
                                local.x * parent.b + local.y * parent.d + parent.y);
    }

    friend constexpr bool operator==(const AffineTransformT&, const AffineTransformT&) = default;
};

using AffineTransform = AffineTransformT<float>;

}  // namespace engine
