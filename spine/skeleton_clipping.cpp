#include "spine/skeleton_clipping.h"

#include <cmath>

#include "spine/skeleton.h"

namespace spine {
namespace {

float cross(float ax, float ay, float bx, float by, float cx, float cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

float signedArea(const float* v, size_t n) {
    float area = 0;
    for (size_t i = 0, j = n - 1; i < n; j = i++)
        area += v[j * 2] * v[i * 2 + 1] - v[i * 2] * v[j * 2 + 1];
    return area / 2;
}

bool inside(float px, float py, float ax, float ay, float bx, float by, float cx, float cy) {
    return cross(ax, ay, bx, by, px, py) >= 0 && cross(bx, by, cx, cy, px, py) >= 0 &&
           cross(cx, cy, ax, ay, px, py) >= 0;
}

}  // namespace

void triangulatePolygon(const float* v, size_t n, std::vector<uint16_t>& out, std::vector<uint16_t>& ring) {
    if (n < 3 || n > 65535)
        return;
    ring.resize(n);
    const bool ccw = signedArea(v, n) > 0;
    for (size_t i = 0; i < n; ++i)
        ring[i] = uint16_t(ccw ? i : n - 1 - i);
    auto x = [&](size_t at) { return v[size_t(ring[at]) * 2]; };
    auto y = [&](size_t at) { return v[size_t(ring[at]) * 2 + 1]; };
    size_t guard = 0;
    while (ring.size() > 3 && guard < n * n) {
        ++guard;
        const size_t count = ring.size();
        bool cut = false;
        for (size_t i = 0; i < count; ++i) {
            const size_t p = (i + count - 1) % count, q = (i + 1) % count;
            if (cross(x(p), y(p), x(i), y(i), x(q), y(q)) <= 0)
                continue;  // reflex or flat corner
            bool ear = true;
            for (size_t k = 0; k < count && ear; ++k) {
                if (k == p || k == i || k == q)
                    continue;
                if (inside(x(k), y(k), x(p), y(p), x(i), y(i), x(q), y(q)))
                    ear = false;
            }
            if (!ear)
                continue;
            out.push_back(ring[p]);
            out.push_back(ring[i]);
            out.push_back(ring[q]);
            ring.erase(ring.begin() + long(i));
            cut = true;
            break;
        }
        if (!cut) {
            // Degenerate (self-touching or collinear) remainder: drop a flat corner.
            ring.erase(ring.begin());
        }
    }
    if (ring.size() == 3 && cross(x(0), y(0), x(1), y(1), x(2), y(2)) > 0) {
        out.push_back(ring[0]);
        out.push_back(ring[1]);
        out.push_back(ring[2]);
    }
}

size_t SkeletonClipping::clipStart(Slot& slot, ClippingAttachment* clip) {
    if (_clip || !clip)
        return 0;
    const size_t n = clip->getWorldVerticesLength();
    if (n < 6)
        return 0;
    _polygon.resize(n);
    clip->computeWorldVertices(slot, 0, n, _polygon.data(), 0, 2);
    if (signedArea(_polygon.data(), n / 2) < 0) {
        // Counter-clockwise, so that "inside" is left of every edge.
        for (size_t i = 0, j = n / 2 - 1; i < j; ++i, --j) {
            std::swap(_polygon[i * 2], _polygon[j * 2]);
            std::swap(_polygon[i * 2 + 1], _polygon[j * 2 + 1]);
        }
    }
    _pieces.clear();
    triangulatePolygon(_polygon.data(), n / 2, _pieces, _ring);
    if (_pieces.empty())
        return 0;
    _clip = clip;
    return _pieces.size() / 3;
}

void SkeletonClipping::clipEnd(Slot& slot) {
    if (_clip && _clip->endSlot == slot.getData().index)
        clipEnd();
}

void SkeletonClipping::clipEnd() {
    _clip = nullptr;
    _pieces.clear();
    _polygon.clear();
}

void SkeletonClipping::clipTriangles(const float* vertices, size_t vertexFloats, const uint16_t* triangles,
                                     size_t triangleCount, const float* uvs, size_t stride) {
    _vertices.clear();
    _uvs.clear();
    _triangles.clear();
    for (size_t t = 0; t + 2 < triangleCount; t += 3) {
        size_t corner[3];
        bool valid = true;
        for (int k = 0; k < 3; ++k) {
            corner[k] = size_t(triangles[t + size_t(k)]) * stride;
            valid = valid && corner[k] + 1 < vertexFloats;
        }
        if (!valid)
            continue;
        const float x1 = vertices[corner[0]], y1 = vertices[corner[0] + 1];
        const float x2 = vertices[corner[1]], y2 = vertices[corner[1] + 1];
        const float x3 = vertices[corner[2]], y3 = vertices[corner[2] + 1];
        const float u1 = uvs[corner[0]], v1 = uvs[corner[0] + 1];
        const float u2 = uvs[corner[1]], v2 = uvs[corner[1] + 1];
        const float u3 = uvs[corner[2]], v3 = uvs[corner[2] + 1];
        const float det = (y2 - y3) * (x1 - x3) + (x3 - x2) * (y1 - y3);
        if (det == 0)
            continue;
        for (size_t p = 0; p < _pieces.size(); p += 3) {
            // A triangle wholly inside one piece is kept as it is, and the
            // pieces do not overlap, so no other piece has any of it.
            // One wholly outside an edge of the piece has nothing in it.
            bool inside = true, outside = false;
            for (size_t e = 0; e < 3 && !outside; ++e) {
                const size_t a = size_t(_pieces[p + e]) * 2, b = size_t(_pieces[p + (e + 1) % 3]) * 2;
                const float ex1 = _polygon[a], ey1 = _polygon[a + 1], ex2 = _polygon[b], ey2 = _polygon[b + 1];
                const float c1 = cross(ex1, ey1, ex2, ey2, x1, y1), c2 = cross(ex1, ey1, ex2, ey2, x2, y2);
                const float c3 = cross(ex1, ey1, ex2, ey2, x3, y3);
                inside = inside && c1 >= 0 && c2 >= 0 && c3 >= 0;
                outside = c1 < 0 && c2 < 0 && c3 < 0;
            }
            if (outside)
                continue;
            if (inside) {
                const size_t base = _vertices.size() / 2;
                if (base + 3 > 65535)
                    return;
                _vertices.insert(_vertices.end(), {x1, y1, x2, y2, x3, y3});
                _uvs.insert(_uvs.end(), {u1, v1, u2, v2, u3, v3});
                _triangles.insert(_triangles.end(), {uint16_t(base), uint16_t(base + 1), uint16_t(base + 2)});
                break;
            }
            _work.assign({x1, y1, x2, y2, x3, y3});
            // Keep the part left of each edge of the (counter-clockwise) piece.
            for (size_t e = 0; e < 3 && _work.size() >= 6; ++e) {
                const size_t a = size_t(_pieces[p + e]) * 2, b = size_t(_pieces[p + (e + 1) % 3]) * 2;
                const float ex1 = _polygon[a], ey1 = _polygon[a + 1], ex2 = _polygon[b], ey2 = _polygon[b + 1];
                _next.clear();
                const size_t count = _work.size() / 2;
                for (size_t i = 0; i < count; ++i) {
                    const float sx = _work[i * 2], sy = _work[i * 2 + 1];
                    const size_t j = (i + 1) % count;
                    const float ex = _work[j * 2], ey = _work[j * 2 + 1];
                    const float ds = cross(ex1, ey1, ex2, ey2, sx, sy), de = cross(ex1, ey1, ex2, ey2, ex, ey);
                    if (ds >= 0) {
                        _next.push_back(sx);
                        _next.push_back(sy);
                    }
                    if ((ds >= 0) != (de >= 0)) {
                        const float f = ds / (ds - de);
                        _next.push_back(sx + (ex - sx) * f);
                        _next.push_back(sy + (ey - sy) * f);
                    }
                }
                _work.swap(_next);
            }
            const size_t count = _work.size() / 2;
            if (count < 3)
                continue;
            const size_t base = _vertices.size() / 2;
            if (base + count > 65535)
                return;  // a 16-bit index list holds no more
            for (size_t i = 0; i < count; ++i) {
                const float x = _work[i * 2], y = _work[i * 2 + 1];
                const float a = ((y2 - y3) * (x - x3) + (x3 - x2) * (y - y3)) / det;
                const float b = ((y3 - y1) * (x - x3) + (x1 - x3) * (y - y3)) / det;
                const float c = 1 - a - b;
                _vertices.push_back(x);
                _vertices.push_back(y);
                _uvs.push_back(u1 * a + u2 * b + u3 * c);
                _uvs.push_back(v1 * a + v2 * b + v3 * c);
            }
            for (size_t i = 1; i + 1 < count; ++i) {
                _triangles.push_back(uint16_t(base));
                _triangles.push_back(uint16_t(base + i));
                _triangles.push_back(uint16_t(base + i + 1));
            }
        }
    }
}

}  // namespace spine
