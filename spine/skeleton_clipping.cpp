/*
 * Turns a clip polygon into convex pieces and cuts a slot's triangles against them. clipStart must
 * succeed first: it poses the polygon, makes it counter-clockwise, triangulates it and merges
 * triangles into pieces, which stay fixed until clipEnd. Each clipTriangles call then sorts
 * vertices or triangles by the edges they lie outside of, copies what is wholly inside, and sends
 * the rest through clipToPiece and addClipped. Both steps share _work, and the results stay in the
 * output buffers until the next clipTriangles call. Every side test relies on counter-clockwise
 * order, where a cross product of zero or more means inside.
 */
#include "spine/skeleton_clipping.h"

#include <algorithm>
#include <cmath>

#include "spine/skeleton.h"

namespace spine {
namespace {

// Room for `n` items, grown by doubling, so that a size met again later
// finds room without another allocation.
template <class T>
void reserveFor(std::vector<T>& list, size_t n) {
    if (n > list.capacity())
        list.reserve(std::max(n, list.capacity() * 2));
}

// Twice the signed area of a, b, c: positive when c lies left of the line from a to b, zero when
// on it. For (0,0), (1,0), (0,1) it gives 1.
float cross(float ax, float ay, float bx, float by, float cx, float cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

// Shoelace sum, with j trailing i by one corner and starting at the last, so the closing edge is
// counted. Counter-clockwise polygons come out positive.
float signedArea(const float* v, size_t n) {
    float area = 0;
    for (size_t i = 0, j = n - 1; i < n; j = i++)
        area += v[j * 2] * v[i * 2 + 1] - v[i * 2] * v[j * 2 + 1];
    return area / 2;
}

// Needs a, b, c counter-clockwise. Points on an edge count as inside, so a corner that merely
// touches a candidate ear also blocks it.
bool inside(float px, float py, float ax, float ay, float bx, float by, float cx, float cy) {
    return cross(ax, ay, bx, by, px, py) >= 0 && cross(bx, by, cx, cy, px, py) >= 0 &&
           cross(cx, cy, ax, ay, px, py) >= 0;
}

}  // namespace

void triangulatePolygon(const float* v, size_t n, std::vector<uint16_t>& out, std::vector<uint16_t>& ring) {
    // Corner numbers are stored in 16 bits, so a larger polygon adds nothing to `out`, just like
    // one with fewer than three corners.
    if (n < 3 || n > 65535)
        return;
    ring.resize(n);
    const bool ccw = signedArea(v, n) > 0;
    // Only the order of the indices is reversed, so the triples still name the caller's vertices
    // while every triangle comes out counter-clockwise.
    for (size_t i = 0; i < n; ++i)
        ring[i] = uint16_t(ccw ? i : n - 1 - i);
    auto x = [&](size_t at) { return v[size_t(ring[at]) * 2]; };
    auto y = [&](size_t at) { return v[size_t(ring[at]) * 2 + 1]; };
    size_t guard = 0;
    // Each pass removes exactly one corner, an ear's tip or else the first in the ring, so the
    // loop ends after n - 3 passes at most.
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
            // The triple must be written before the erase below, which shifts the ring positions
            // p, i and q refer to.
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
    // The last three corners may be collinear; a triangle without area is not written, so `out`
    // can gain nothing at all.
    if (ring.size() == 3 && cross(x(0), y(0), x(1), y(1), x(2), y(2)) > 0) {
        out.push_back(ring[0]);
        out.push_back(ring[1]);
        out.push_back(ring[2]);
    }
}

size_t SkeletonClipping::clipStart(Slot& slot, ClippingAttachment* clip) {
    if (_clip || !clip)
        return 0;
    // The length counts floats, so 6 is three corners.
    const size_t n = clip->getWorldVerticesLength();
    if (n < 6)
        return 0;
    _polygon.resize(n);
    clip->computeWorldVertices(slot, 0, n, _polygon.data(), 0, 2);
    if (signedArea(_polygon.data(), n / 2) < 0) {
        // Counter-clockwise, so that "inside" is left of every edge.
        for (size_t i = 0, j = n / 2 - 1; i < j; ++i, --j) {
            // Here the coordinates themselves are reversed, a pair at a time, because the pieces'
            // edges are later read straight from _polygon.
            std::swap(_polygon[i * 2], _polygon[j * 2]);
            std::swap(_polygon[i * 2 + 1], _polygon[j * 2 + 1]);
        }
    }
    _earTriangles.clear();
    triangulatePolygon(_polygon.data(), n / 2, _earTriangles, _ring);
    if (_earTriangles.empty())
        return 0;
    // Each ear triangle starts as a piece of three corners. The list is a copy because merge
    // appends longer corner runs to it.
    _corners.assign(_earTriangles.begin(), _earTriangles.end());
    _pieces.clear();
    for (uint32_t t = 0; t < _earTriangles.size(); t += 3)
        _pieces.push_back({t, 3});
    // Each piece takes in every neighbour it can; a merge changes the piece,
    // so its other neighbours are looked at again.
    for (size_t p = 0; p < _pieces.size(); ++p)
        for (size_t q = p + 1; q < _pieces.size();)
            q = merge(p, q) ? p + 1 : q + 1;
    // Set last, so that every early return above leaves no clip running.
    _clip = clip;
    return _pieces.size();
}

bool SkeletonClipping::merge(size_t into, size_t other) {
    // Copied by value, since both entries in _pieces are overwritten once the merge goes through.
    const Piece a = _pieces[into], b = _pieces[other];
    const uint16_t* ca = &_corners[a.start];
    const uint16_t* cb = &_corners[b.start];
    // A shared edge runs i -> j in one piece and j -> i in the other.
    for (uint32_t k = 0; k < a.count; ++k) {
        // Example: a = 0,1,2 and b = 0,2,3 share the edge i = 2, j = 0, found at k = 2, m = 0. The
        // union takes 0,1,2 from a and then 3 from b, giving 3 + 3 - 2 = 4 corners.
        const uint16_t i = ca[k], j = ca[(k + 1) % a.count];
        for (uint32_t m = 0; m < b.count; ++m) {
            if (cb[m] != j || cb[(m + 1) % b.count] != i)
                continue;
            // The union: a from j round to i, then b's corners between i and j.
            const uint16_t beforeI = ca[(k + a.count - 1) % a.count], afterJ = ca[(k + 2) % a.count];
            const uint16_t afterI = cb[(m + 2) % b.count], beforeJ = cb[(m + b.count - 1) % b.count];
            // Only the corners at i and j change their angle in the union, so testing these two is
            // enough to keep it convex. A straight corner (zero) is accepted.
            if (cross(x(beforeI), y(beforeI), x(i), y(i), x(afterI), y(afterI)) < 0 ||
                cross(x(beforeJ), y(beforeJ), x(j), y(j), x(afterJ), y(afterJ)) < 0)
                return false;
            // The union goes at the end of _corners and the old runs stay unused until the next
            // clipStart. Growing the list may move it, so ca and cb must not be read from here on.
            const uint32_t start = uint32_t(_corners.size());
            for (uint32_t t = 0; t < a.count; ++t)
                _corners.push_back(_corners[a.start + (k + 1 + t) % a.count]);
            for (uint32_t t = 2; t < b.count; ++t)
                _corners.push_back(_corners[b.start + (m + t) % b.count]);
            _pieces[into] = {start, a.count + b.count - 2};
            // The last piece fills the gap. The caller passes `into` below `other`, so the merged
            // piece is never the one moved.
            _pieces[other] = _pieces.back();
            _pieces.pop_back();
            return true;
        }
    }
    return false;
}

void SkeletonClipping::clipEnd(Slot& slot) {
    if (_clip && _clip->endSlot == slot.getData().index)
        clipEnd();
}

// The output buffers are left alone, so the last clipped triangles can still be read after the
// clip ends.
void SkeletonClipping::clipEnd() {
    _clip = nullptr;
    _pieces.clear();
    _polygon.clear();
}

// Across is the cautious answer: a triangle passing near a corner of the piece may get it without
// overlapping, and clipping then leaves nothing of it.
SkeletonClipping::Side SkeletonClipping::sideOf(const Piece& piece, const float* t) const {
    bool inside = true;
    for (uint32_t e = 0; e < piece.count; ++e) {
        const uint16_t a = _corners[piece.start + e], b = _corners[piece.start + (e + 1) % piece.count];
        const float c1 = cross(x(a), y(a), x(b), y(b), t[0], t[1]);
        const float c2 = cross(x(a), y(a), x(b), y(b), t[2], t[3]);
        const float c3 = cross(x(a), y(a), x(b), y(b), t[4], t[5]);
        if (c1 < 0 && c2 < 0 && c3 < 0)
            return Side::Outside;
        inside = inside && c1 >= 0 && c2 >= 0 && c3 >= 0;
    }
    return inside ? Side::Inside : Side::Across;
}

// Example: codes 1, 3, 1 share bit 0, so all corners are outside edge 0: Outside. Codes 1, 2, 0
// share none but give edges = 3: Across, with edges 0 and 1 to cut.
SkeletonClipping::Side SkeletonClipping::sideByCodes(const uint32_t* codes, const uint16_t* corners,
                                                     uint32_t& edges) {
    const uint32_t c1 = codes[corners[0]], c2 = codes[corners[1]], c3 = codes[corners[2]];
    edges = c1 | c2 | c3;
    // Outside one edge with every corner: nothing inside; outside none: all inside.
    return (c1 & c2 & c3) ? Side::Outside : edges ? Side::Across : Side::Inside;
}

void SkeletonClipping::clipToPiece(const Piece& piece, const float* t, uint32_t edges) {
    _work.assign(t, t + 6);
    // Keep the part left of each edge of the (counter-clockwise) piece. An
    // edge that has every corner inside cuts nothing.
    for (uint32_t e = 0; e < piece.count && _work.size() >= 6; ++e) {
        // The mask covers only 32 edges; later ones are always cut against, and the e < 32 test
        // also keeps the shift within the mask's width.
        if (e < 32 && !(edges >> e & 1))
            continue;
        const uint16_t a = _corners[piece.start + e], b = _corners[piece.start + (e + 1) % piece.count];
        const float ex1 = x(a), ey1 = y(a), ex2 = x(b), ey2 = y(b);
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
            // The side from s to e crosses the edge, so the crossing point is added. One distance
            // is negative and the other is not, so ds - de cannot be zero. With ds = 3 and de =
            // -1, f is 0.75.
            if ((ds >= 0) != (de >= 0)) {
                const float f = ds / (ds - de);
                _next.push_back(sx + (ex - sx) * f);
                _next.push_back(sy + (ey - sy) * f);
            }
        }
        // The result becomes the input for the next edge; swapping keeps both buffers' memory.
        _work.swap(_next);
    }
}

uint16_t SkeletonClipping::keptVertex(uint16_t index, const float* vertices, const float* uvs, size_t stride) {
    uint16_t& kept = _kept[index];
    // Zero means not yet copied, so the output index is stored plus one: the first vertex copied
    // stores 1 and returns 0. The output is packed in pairs whatever the stride.
    if (kept == 0) {
        const size_t at = size_t(index) * stride;
        _vertices.push_back(vertices[at]);
        _vertices.push_back(vertices[at + 1]);
        _uvs.push_back(uvs[at]);
        _uvs.push_back(uvs[at + 1]);
        kept = uint16_t(_vertices.size() / 2);
    }
    return uint16_t(kept - 1);
}

// Bit e of a vertex's code for a piece is set when the vertex lies outside
// the piece's edge e (a piece of more than 32 edges is not coded).
bool SkeletonClipping::classify(const float* vertices, size_t vertexCount) {
    reserveFor(_codes, vertexCount * _pieces.size());
    _codes.assign(vertexCount * _pieces.size(), 0);
    bool allInOne = false;
    for (size_t p = 0; p < _pieces.size(); ++p) {
        const Piece& piece = _pieces[p];
        // Such a piece keeps zero codes that mean nothing; clipTriangles must use sideOf for it.
        if (piece.count > 32)
            continue;
        uint32_t* codes = &_codes[p * vertexCount];
        uint32_t any = 0;
        for (uint32_t e = 0; e < piece.count; ++e) {
            const uint16_t a = _corners[piece.start + e], b = _corners[piece.start + (e + 1) % piece.count];
            const float ax = x(a), ay = y(a), ex = x(b) - ax, ey = y(b) - ay;
            for (size_t v = 0; v < vertexCount; ++v) {
                // The same test as cross(...) < 0, with the edge vector worked out once per edge.
                const uint32_t out = ex * (vertices[v * 2 + 1] - ay) - ey * (vertices[v * 2] - ax) < 0 ? 1u : 0u;
                codes[v] |= out << e;
                any |= out;
            }
        }
        allInOne = allInOne || any == 0;
    }
    return allInOne;
}

bool SkeletonClipping::addClipped(const float* t, const float* uv1, const float* uv2, const float* uv3) {
    const size_t count = _work.size() / 2;
    // Nothing left to add is a success; false is kept for a full output.
    if (count < 3)
        return true;
    const size_t base = _vertices.size() / 2;
    if (base + count > 65535)
        return false;
    // Each new corner's UV from its barycentric place in the source triangle.
    const float x1 = t[0], y1 = t[1], x2 = t[2], y2 = t[3], x3 = t[4], y3 = t[5];
    // clipTriangles computes this same determinant and skips the triangle when it is zero, so the
    // divisions below are defined. At corner 1, a is 1 and b and c are 0.
    const float det = (y2 - y3) * (x1 - x3) + (x3 - x2) * (y1 - y3);
    for (size_t i = 0; i < count; ++i) {
        const float px = _work[i * 2], py = _work[i * 2 + 1];
        const float a = ((y2 - y3) * (px - x3) + (x3 - x2) * (py - y3)) / det;
        const float b = ((y3 - y1) * (px - x3) + (x1 - x3) * (py - y3)) / det;
        const float c = 1 - a - b;
        _vertices.push_back(px);
        _vertices.push_back(py);
        _uvs.push_back(uv1[0] * a + uv2[0] * b + uv3[0] * c);
        _uvs.push_back(uv1[1] * a + uv2[1] * b + uv3[1] * c);
    }
    // A triangle cut by a convex piece stays convex, so a fan from its first corner covers it:
    // five corners give 0,1,2 then 0,2,3 then 0,3,4.
    for (size_t i = 1; i + 1 < count; ++i) {
        _triangles.push_back(uint16_t(base));
        _triangles.push_back(uint16_t(base + i));
        _triangles.push_back(uint16_t(base + i + 1));
    }
    return true;
}

void SkeletonClipping::clipTriangles(const float* vertices, size_t vertexFloats, const uint16_t* triangles,
                                     size_t triangleCount, const float* uvs, size_t stride) {
    // Cleared before the input is read, so the arguments must not point into these buffers.
    _vertices.clear();
    _uvs.clear();
    _triangles.clear();
    const size_t vertexCount = vertexFloats / stride;
    // classify reads tightly packed pairs, so any other stride falls back to sideOf for each
    // triangle.
    const bool coded = stride == 2;
    if (coded && classify(vertices, vertexCount)) {
        // Nothing of the slot is cut away: its triangles as they are.
        reserveFor(_vertices, vertexFloats);
        reserveFor(_uvs, vertexFloats);
        reserveFor(_triangles, triangleCount);
        _vertices.assign(vertices, vertices + vertexFloats);
        _uvs.assign(uvs, uvs + vertexFloats);
        _triangles.assign(triangles, triangles + triangleCount);
        return;
    }
    reserveFor(_kept, vertexCount + 1);
    // One entry more than whole vertices, as a partial last one can pass the check below: with
    // stride 8 and 10 floats, vertexCount is 1 but index 1 is valid (8 + 1 < 10).
    _kept.assign(vertexCount + 1, 0);
    // triangleCount counts indices, not triangles; with 7, two triangles are read and the last
    // index is ignored.
    for (size_t t = 0; t + 2 < triangleCount; t += 3) {
        size_t corner[3];
        bool valid = true;
        for (int k = 0; k < 3; ++k) {
            corner[k] = size_t(triangles[t + size_t(k)]) * stride;
            valid = valid && corner[k] + 1 < vertexFloats;
        }
        if (!valid)
            continue;
        const float triangle[6] = {vertices[corner[0]], vertices[corner[0] + 1], vertices[corner[1]],
                                   vertices[corner[1] + 1], vertices[corner[2]], vertices[corner[2] + 1]};
        const float det = (triangle[3] - triangle[5]) * (triangle[0] - triangle[4]) +
                          (triangle[4] - triangle[2]) * (triangle[1] - triangle[5]);
        if (det == 0)
            continue;  // no area, and no place inside it for new corners
        // A triangle lying across several pieces adds a separate part for each of them.
        for (size_t p = 0; p < _pieces.size(); ++p) {
            const Piece& piece = _pieces[p];
            // sideOf reports no edges, so all bits stay set and clipToPiece tries every edge.
            uint32_t edges = ~0u;  // the edges that may cut the triangle
            const Side side = coded && piece.count <= 32 ? sideByCodes(&_codes[p * vertexCount], triangles + t, edges)
                                                         : sideOf(piece, triangle);
            if (side == Side::Outside)
                continue;
            if (side == Side::Inside) {
                // The pieces do not overlap, so no other piece has any of it.
                if (_vertices.size() / 2 + 3 > 65535)
                    return;
                for (int k = 0; k < 3; ++k)
                    _triangles.push_back(keptVertex(triangles[t + size_t(k)], vertices, uvs, stride));
                break;
            }
            clipToPiece(piece, triangle, edges);
            if (!addClipped(triangle, uvs + corner[0], uvs + corner[1], uvs + corner[2]))
                return;  // a 16-bit index list holds no more
        }
    }
}

}  // namespace spine
