#pragma once
// Clips the triangles of the slots drawn after a clipping attachment to its
// polygon, until the slot it names as its end (or the end of the draw
// order). The polygon, which may be concave, is cut into triangles by ear
// clipping (a convex decomposition); every drawn triangle is clipped against
// each piece (Sutherland-Hodgman) and the pieces' results are fanned into new
// triangles, with UVs interpolated inside the source triangle. The buffers
// are kept from call to call, so a steady frame allocates nothing.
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
    // (nothing when a clip is already running). Returns the piece count.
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
    ClippingAttachment* _clip = nullptr;
    std::vector<float> _polygon;                 // the clip polygon, counter-clockwise
    std::vector<uint16_t> _pieces;               // its triangles
    std::vector<uint16_t> _ring;                 // working room of the triangulation
    std::vector<float> _vertices, _uvs;
    std::vector<uint16_t> _triangles;
    std::vector<float> _work, _next;             // one triangle while it is being clipped
};

}  // namespace spine
