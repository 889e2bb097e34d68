#pragma once
// What a slot shows: a textured quad (RegionAttachment), a textured mesh,
// possibly weighted to several bones and possibly linked to another mesh's
// geometry (MeshAttachment), a clipping polygon (ClippingAttachment), and the
// three kinds that draw nothing (bounding boxes, paths, points). Vertex
// attachments keep their vertices either in the bone's space (unweighted:
// x, y pairs) or as per-vertex lists of (bone, x, y, weight).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "spine/spine_types.h"

namespace spine {

class Bone;
class Slot;
struct AtlasRegion;

enum class AttachmentType : uint8_t { Region, BoundingBox, Mesh, LinkedMesh, Path, Point, Clipping };

class Attachment {
public:
    Attachment(std::string name, AttachmentType type) : _name(std::move(name)), _type(type) {}
    virtual ~Attachment() = default;
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

    const std::string& getName() const { return _name; }
    AttachmentType getType() const { return _type; }

private:
    std::string _name;
    AttachmentType _type;
};

// A textured rectangle around its bone: offset, rotation, scale and size,
// with the region's UVs at its four corners (bottom-left, upper-left,
// upper-right, bottom-right).
class RegionAttachment : public Attachment {
public:
    explicit RegionAttachment(std::string name) : Attachment(std::move(name), AttachmentType::Region) {}

    // The four corners' local positions, from the fields and the region
    // (its stripped white space); call after changing either.
    void updateOffset();
    // From the region's UVs, turned when the packer turned the region.
    void setUVs(float u, float v, float u2, float v2, bool rotate);
    // 4 world positions at `offset`, `stride` floats apart.
    void computeWorldVertices(const Bone& bone, float* worldVertices, size_t offset, size_t stride) const;

    const float* getUVs() const { return _uvs; }
    const float* getOffset() const { return _offset; }
    Color& getColor() { return _color; }

    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 32, height = 32;
    std::string path;
    AtlasRegion* region = nullptr;
    // The region's placement (from the atlas): white space stripped around it.
    float regionOffsetX = 0, regionOffsetY = 0, regionWidth = 0, regionHeight = 0;
    float regionOriginalWidth = 0, regionOriginalHeight = 0;

private:
    float _offset[8] = {};
    float _uvs[8] = {};
    Color _color;
};

class VertexAttachment : public Attachment {
public:
    using Attachment::Attachment;

    // World positions of the vertices from `start` (in floats) for `count`
    // floats, written at `offset`, `stride` floats apart; the slot's deform
    // values replace the setup positions (unweighted) or add to the weighted
    // offsets when it has any.
    void computeWorldVertices(const Slot& slot, size_t start, size_t count, float* worldVertices, size_t offset,
                              size_t stride) const;
    // All vertices.
    void computeWorldVertices(const Slot& slot, float* worldVertices) const {
        computeWorldVertices(slot, 0, worldVerticesLength, worldVertices, 0, 2);
    }
    bool isWeighted() const { return !bones.empty(); }
    size_t getWorldVerticesLength() const { return worldVerticesLength; }

    // Unweighted: empty. Weighted: per vertex the bone count, then the bones.
    std::vector<int> bones;
    // Unweighted: x, y per vertex. Weighted: x, y, weight per bone entry.
    std::vector<float> vertices;
    size_t worldVerticesLength = 0;  // 2 per vertex
    // The attachment whose deform keys apply to this one (itself, or the
    // parent of a linked mesh that shares its deforms).
    VertexAttachment* deformAttachment = this;
    int id = 0;  // unique per process, for timelines' property ids
};

class MeshAttachment : public VertexAttachment {
public:
    explicit MeshAttachment(std::string name) : VertexAttachment(std::move(name), AttachmentType::Mesh) {}

    // The UVs from regionUVs mapped into the region's place on its page.
    void updateUVs();
    // Takes the parent's geometry (a linked mesh).
    void setParentMesh(MeshAttachment* parent);

    const std::vector<float>& getUVs() const { return uvs; }
    const std::vector<uint16_t>& getTriangles() const { return triangles; }
    Color& getColor() { return _color; }

    std::string path;
    AtlasRegion* region = nullptr;
    std::vector<float> regionUVs;
    std::vector<float> uvs;
    std::vector<uint16_t> triangles;
    std::vector<uint16_t> edges;
    int hullLength = 0;
    float width = 0, height = 0;
    MeshAttachment* parentMesh = nullptr;

private:
    Color _color;
};

class ClippingAttachment : public VertexAttachment {
public:
    explicit ClippingAttachment(std::string name) : VertexAttachment(std::move(name), AttachmentType::Clipping) {}
    // The slot at which clipping ends (null: the end of the draw order).
    int endSlot = -1;
    Color color;
};

class BoundingBoxAttachment : public VertexAttachment {
public:
    explicit BoundingBoxAttachment(std::string name)
        : VertexAttachment(std::move(name), AttachmentType::BoundingBox) {}
    Color color;
};

class PathAttachment : public VertexAttachment {
public:
    explicit PathAttachment(std::string name) : VertexAttachment(std::move(name), AttachmentType::Path) {}
    std::vector<float> lengths;
    bool closed = false;
    bool constantSpeed = true;
    Color color;
};

class PointAttachment : public Attachment {
public:
    explicit PointAttachment(std::string name) : Attachment(std::move(name), AttachmentType::Point) {}
    float x = 0, y = 0, rotation = 0;
    Color color;
};

// The next id for a vertex attachment.
int nextVertexAttachmentId();

}  // namespace spine
