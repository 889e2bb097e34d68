#pragma once
// Vertex formats and the declarations that tell GL how such a vertex lies in
// memory. A vertex format is a set of bits:
//   bit 0        position, three floats
//   bit 1        colour, four normalised unsigned bytes (red, green, blue, alpha)
//   bits 12-14   floats of one extra attribute without a name (0: none)
//   bits 15-17   number of texture-coordinate sets
//   bits 18+3i.. floats of texture-coordinate set i (three bits each)
// Attribute indices follow the order position, colour, texture sets, extra
// attribute, counting only what is present.
#include <cstdint>

namespace engine {

using VertexFormat = uint32_t;

inline constexpr VertexFormat VERTEX_POSITION = 1;
inline constexpr VertexFormat VERTEX_COLOR = 2;

constexpr VertexFormat vertexFormatExtraFloats(unsigned count) { return VertexFormat(count & 7) << 12; }
constexpr VertexFormat vertexFormatTexCoordSets(unsigned count) { return VertexFormat(count & 7) << 15; }
constexpr VertexFormat vertexFormatTexCoordSize(unsigned set, unsigned floats) {
    return VertexFormat(floats & 7) << (18 + 3 * set);
}

constexpr unsigned extraFloatsOf(VertexFormat format) { return (format >> 12) & 7; }
constexpr unsigned texCoordSetsOf(VertexFormat format) { return (format >> 15) & 7; }
constexpr unsigned texCoordSizeOf(VertexFormat format, unsigned set) {
    return set < 5 ? (format >> (18 + 3 * set)) & 7 : 0;
}

// The standard vertex of the renderer, the uber shader and post-processing:
// x, y, z floats at 0, 4, 8; colour bytes at 12; u, v floats at 16, 20.
inline constexpr VertexFormat VERTEX_PCT2 =
    VERTEX_POSITION | VERTEX_COLOR | vertexFormatTexCoordSets(1) | vertexFormatTexCoordSize(0, 2);
static_assert(VERTEX_PCT2 == 0x88003);

// The standard vertex as a structure, 24 bytes.
struct VertexPCT2 {
    float x, y, z;
    uint32_t color;  // bytes red, green, blue, alpha
    float u, v;
};
static_assert(sizeof(VertexPCT2) == 24);

struct VertexElement {
    char name[16] = {};  // the attribute name in the shader
    int index = 0;       // GL attribute index
    bool normalized = false;
    int size = 0;        // number of components
    int type = 0;        // GL component type
    int offset = 0;      // byte offset inside the vertex
};

struct VertexDeclaration {
    static constexpr int kMaxElements = 8;

    VertexFormat format = 0;    // 0 marks a free cache entry
    int size = 0;               // bytes per vertex
    int numElements = 0;
    VertexElement elements[kMaxElements];

    // Fills the declaration from a format. Formats that would need more than
    // eight elements, or texture sets beyond the four that fit the 32 bits,
    // are refused: the declaration is left empty and false is returned.
    bool init(VertexFormat format);
};

// The declarations a driver hands out: eight entries, filled on first
// request and kept for the driver's life, so the pointers stay valid.
class VertexDeclarationCache {
public:
    static constexpr int kEntries = 8;

    // The declaration of the format; null (after an error line) when all
    // eight entries hold other formats or the format cannot be declared.
    // Format 0 gives an empty declaration whose entry stays free.
    const VertexDeclaration* get(VertexFormat format);

private:
    VertexDeclaration _entries[kEntries];
};

}  // namespace engine
