/*
 * Turns stored attachment geometry into world vertices and page UVs. A quad's corners are placed
 * in bone space by updateOffset, then pass through the bone's matrix on each computeWorldVertices
 * call; vertex attachments use the slot's bone or a weighted blend of several. Bone matrices must
 * be current before either call. UVs are computed apart from positions, so a changed region needs
 * setUVs or updateUVs as well.
 */
#include "spine/attachments.h"

#include <atomic>
#include <cmath>

#include "spine/atlas.h"
#include "spine/skeleton.h"

namespace spine {

// Counting starts at 1, so no attachment is handed the default id 0; the atomic keeps ids distinct
// across threads.
int nextVertexAttachmentId() {
    static std::atomic<int> next{1};
    return next++;
}

void RegionAttachment::updateOffset() {
    const float originalW = regionOriginalWidth > 0 ? regionOriginalWidth : width;
    const float originalH = regionOriginalHeight > 0 ? regionOriginalHeight : height;
    const float keptW = regionWidth > 0 ? regionWidth : originalW;
    const float keptH = regionHeight > 0 ? regionHeight : originalH;
    // Drawn units per atlas pixel. With width 100, original 50, kept 40, offset 5 and scale 1, sx
    // is 2, left is -50 + 10 = -40 and right is -40 + 80 = 40.
    const float sx = originalW != 0 ? width / originalW * scaleX : 0;
    const float sy = originalH != 0 ? height / originalH * scaleY : 0;
    const float left = -width / 2 * scaleX + regionOffsetX * sx;
    const float bottom = -height / 2 * scaleY + regionOffsetY * sy;
    const float right = left + keptW * sx;
    const float top = bottom + keptH * sy;
    const float c = std::cos(rotation * kDegRad);
    const float s = std::sin(rotation * kDegRad);
    const float corners[4][2] = {{left, bottom}, {left, top}, {right, top}, {right, bottom}};
    for (int i = 0; i < 4; ++i) {
        _offset[i * 2] = corners[i][0] * c - corners[i][1] * s + x;
        _offset[i * 2 + 1] = corners[i][0] * s + corners[i][1] * c + y;
    }
}

void RegionAttachment::setUVs(float u, float v, float u2, float v2, bool rotate) {
    // Texture v grows downwards: the bottom-left corner is (u, v2). A turned
    // region lies a quarter turn counter-clockwise on its page.
    const float plain[8] = {u, v2, u, v, u2, v, u2, v2};
    const float turned[8] = {u2, v2, u, v2, u, v, u2, v};
    const float* uvs = rotate ? turned : plain;
    for (int i = 0; i < 8; ++i)
        _uvs[i] = uvs[i];
}

void RegionAttachment::computeWorldVertices(const Bone& bone, float* out, size_t offset, size_t stride) const {
    for (int i = 0; i < 4; ++i) {
        const float ox = _offset[i * 2], oy = _offset[i * 2 + 1];
        out[offset] = ox * bone.a + oy * bone.b + bone.worldX;
        out[offset + 1] = ox * bone.c + oy * bone.d + bone.worldY;
        offset += stride;
    }
}

void VertexAttachment::computeWorldVertices(const Slot& slot, size_t start, size_t count, float* out, size_t offset,
                                            size_t stride) const {
    const size_t end = offset + (count >> 1) * stride;
    const std::vector<float>& deform = slot.deform;
    if (bones.empty()) {
        const std::vector<float>& source = deform.empty() ? vertices : deform;
        const Bone& bone = slot.getBone();
        // Ends with the requested count or the source, whichever is shorter; the rest of `out`
        // stays untouched.
        for (size_t v = start, w = offset; w < end && v + 1 < source.size(); v += 2, w += stride) {
            const float vx = source[v], vy = source[v + 1];
            out[w] = vx * bone.a + vy * bone.b + bone.worldX;
            out[w + 1] = vx * bone.c + vy * bone.d + bone.worldY;
        }
        return;
    }
    const std::vector<Bone*>& skeletonBones = slot.getSkeleton().getBones();
    size_t v = 0, skip = 0;
    // Bone lists vary in length, so the start is found by walking them. With bones {2, 0, 3, 1, 5}
    // and start 2, v becomes 3 and skip 2, so b starts at 6 and f at 4.
    for (size_t i = 0; i < start; i += 2) {
        const size_t n = size_t(bones[v]);
        v += n + 1;
        skip += n;
    }
    const bool deformed = !deform.empty();
    size_t b = skip * 3, f = skip * 2;
    for (size_t w = offset; w < end; w += stride) {
        float wx = 0, wy = 0;
        const size_t n = v + 1 + size_t(bones[v]);
        for (++v; v < n; ++v, b += 3, f += 2) {
            const Bone& bone = *skeletonBones[size_t(bones[v])];
            float vx = vertices[b], vy = vertices[b + 1];
            const float weight = vertices[b + 2];
            if (deformed) {
                vx += deform[f];
                vy += deform[f + 1];
            }
            wx += (vx * bone.a + vy * bone.b + bone.worldX) * weight;
            wy += (vx * bone.c + vy * bone.d + bone.worldY) * weight;
        }
        out[w] = wx;
        out[w + 1] = wy;
    }
}

void MeshAttachment::updateUVs() {
    uvs.resize(regionUVs.size());
    float u = 0, v = 0, w = 1, h = 1;
    bool rotate = false;
    if (region) {
        u = region->u;
        v = region->v;
        w = region->u2 - region->u;
        h = region->v2 - region->v;
        rotate = region->rotate;
    }
    for (size_t i = 0; i + 1 < regionUVs.size(); i += 2) {
        // A turned region swaps the axes: mesh v runs along page u, and mesh u runs backwards
        // along page v, so (0, 0) lands on (u, v + h).
        if (rotate) {
            uvs[i] = u + regionUVs[i + 1] * w;
            uvs[i + 1] = v + h - regionUVs[i] * h;
        } else {
            uvs[i] = u + regionUVs[i] * w;
            uvs[i + 1] = v + regionUVs[i + 1] * h;
        }
    }
}

// Copies the geometry, so later changes to the parent do not arrive here. The uvs are not
// recomputed; call updateUVs afterwards. Null only clears the link.
void MeshAttachment::setParentMesh(MeshAttachment* parent) {
    parentMesh = parent;
    if (!parent)
        return;
    bones = parent->bones;
    vertices = parent->vertices;
    worldVerticesLength = parent->worldVerticesLength;
    regionUVs = parent->regionUVs;
    triangles = parent->triangles;
    hullLength = parent->hullLength;
    edges = parent->edges;
    width = parent->width;
    height = parent->height;
}

}  // namespace spine
