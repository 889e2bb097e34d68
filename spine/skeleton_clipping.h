#pragma once
// Clips the triangles of the slots drawn after a clipping attachment to its
// polygon, until the slot it names as its end (or the end of the draw
// order). The polygon, which may be concave, is cut into triangles by ear
// clipping, and neighbouring triangles are merged while what they make stays
// convex, so a convex polygon is one piece and a concave one few. Every drawn
// triangle is clipped against each piece (Sutherland-Hodgman) and the
// pieces' results are fanned into new triangles, with UVs interpolated inside
// the source triangle; a triangle wholly inside a piece is kept as it is,
// sharing its corners with the slot's other such triangles, and a slot
// wholly inside one piece is kept whole. The buffers are
// kept from call to call, so a steady frame allocates nothing.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace spine {

class Slot;
class ClippingAttachment;

// Ear clipping of a simple polygon (x, y pairs, either winding) into
// triangles: index triples into the polygon's vertices, appended to `out`.
// `ring` is working room, kept by the caller so that a steady caller allocates nothing.
void triangulatePolygon(const float* vertices, size_t vertexCount, std::vector<uint16_t>& out,
                        std::vector<uint16_t>& ring);

class SkeletonClipping {
public:
    // Starts clipping to the attachment's polygon posed by the slot's bone
    // (nothing when a clip is already running). Returns the count of convex
    // pieces.
    size_t clipStart(Slot& slot, ClippingAttachment* clip);
    // Ends the clip when `slot` is its end slot.
    void clipEnd(Slot& slot);
    // Ends any clip.
    void clipEnd();
    bool isClipping() const { return _clip != nullptr; }

    // `vertices` and `uvs` hold (x, y) and (u, v) pairs `stride` floats apart.
    void clipTriangles(const float* vertices, size_t vertexFloats, const uint16_t* triangles, size_t triangleCount,
                       const float* uvs, size_t stride);
    const std::vector<float>& getClippedVertices() const { return _vertices; }
    const std::vector<float>& getClippedUVs() const { return _uvs; }
    const std::vector<uint16_t>& getClippedTriangles() const { return _triangles; }

private:
    // A convex piece: `count` corners (indices into _polygon) from `start` in _corners.
    struct Piece {
        uint32_t start, count;
    };
    // Merges the other piece into `into` when they share an edge and the
    // union is convex where they meet.
    bool merge(size_t into, size_t other);
    float x(uint16_t corner) const { return _polygon[size_t(corner) * 2]; }
    float y(uint16_t corner) const { return _polygon[size_t(corner) * 2 + 1]; }
    // Where the triangle lies against the piece: wholly inside, wholly
    // outside one of its edges, or across.
    enum class Side { Inside, Outside, Across };
    // Codes each vertex ((x, y) pairs) by the edges of each piece it lies
    // outside of, into _codes; true when one piece holds them all.
    bool classify(const float* vertices, size_t vertexCount);
    Side sideOf(const Piece& piece, const float* triangle) const;
    // The same from the corners' codes for the piece; `edges` gets the
    // edges that some corner lies outside of.
    static Side sideByCodes(const uint32_t* codes, const uint16_t* corners, uint32_t& edges);
    // The part of the triangle inside the piece, into _work; `edges` has a
    // bit set for each edge (of the first 32) that may cut it.
    void clipToPiece(const Piece& piece, const float* triangle, uint32_t edges);
    // The polygon in _work fanned into the output, with UVs from the source
    // triangle's corners; false when the output's 16-bit indices are full.
    bool addClipped(const float* triangle, const float* uv1, const float* uv2, const float* uv3);
    // Source vertex `index` in the output, added at its first use.
    uint16_t keptVertex(uint16_t index, const float* vertices, const float* uvs, size_t stride);

    ClippingAttachment* _clip = nullptr;
    std::vector<float> _polygon;                 // the clip polygon, counter-clockwise
    std::vector<uint16_t> _earTriangles, _ring;  // its ear clipping and that's working room
    std::vector<uint16_t> _corners;              // the pieces' corners
    std::vector<Piece> _pieces;
    std::vector<float> _vertices, _uvs;
    std::vector<uint16_t> _triangles;
    std::vector<uint16_t> _kept;                 // per source vertex: its output index + 1, or 0
    std::vector<uint32_t> _codes;                // per piece, per source vertex: the edges it is outside of
    std::vector<float> _work, _next;             // one triangle while it is being clipped
};

}  // namespace spine
