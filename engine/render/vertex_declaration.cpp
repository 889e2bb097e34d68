/*
 * Unpacks the bits of a vertex format into a list of GL attributes with byte offsets, and keeps
 * the results in a small fixed cache. init goes through the parts in index order with one running
 * offset and one running index. get searches the entries from the front and has init fill the
 * first free one; entries are not evicted.
 */
#include "engine/render/vertex_declaration.h"

#include <cstdio>
#include <cstring>

#include "engine/core/log.h"
#include "engine/render/gl_api.h"

namespace engine {

namespace {

// Texture sets whose three size bits lie inside the 32-bit format.
constexpr unsigned kMaxTexCoordSets = 4;

void setElement(VertexElement& element, const char* name, int index, bool normalized, int size, int type, int offset) {
    std::snprintf(element.name, sizeof(element.name), "%s", name);
    element.index = index;
    element.normalized = normalized;
    element.size = size;
    element.type = type;
    element.offset = offset;
}

}  // namespace

bool VertexDeclaration::init(VertexFormat requested) {
    *this = VertexDeclaration();
    const unsigned sets = texCoordSetsOf(requested);
    const unsigned extra = extraFloatsOf(requested);
    const int needed = int((requested & VERTEX_POSITION) != 0) + int((requested & VERTEX_COLOR) != 0) + int(sets) +
                       int(extra != 0);
    // Set 4 would need bits 30 to 32, one more than the format has. With four sets at most, needed
    // reaches 1 + 1 + 4 + 1 = 7.
    if (sets > kMaxTexCoordSets || needed > kMaxElements)
        return false;

    // Written only after the checks, so a refused format leaves 0 here and the cache entry stays
    // free.
    format = requested;
    int offset = 0;
    int index = 0;
    if (requested & VERTEX_POSITION) {
        setElement(elements[index], "position", index, false, 3, GL_FLOAT, offset);
        offset += 12;
        ++index;
    }
    if (requested & VERTEX_COLOR) {
        setElement(elements[index], "color", index, true, 4, GL_UNSIGNED_BYTE, offset);
        offset += 4;
        ++index;
    }
    for (unsigned set = 0; set < sets; ++set) {
        const int floats = int(texCoordSizeOf(requested, set));
        char name[16];
        // The names run uv, uv2, uv3, uv4; there is no uv1.
        if (set == 0)
            std::snprintf(name, sizeof(name), "uv");
        else
            std::snprintf(name, sizeof(name), "uv%u", set + 1);
        setElement(elements[index], name, index, true, floats, GL_FLOAT, offset);
        offset += 4 * floats;
        ++index;
    }
    if (extra != 0) {
        setElement(elements[index], "", index, false, int(extra), GL_FLOAT, offset);
        offset += 4 * int(extra);
        ++index;
    }
    // For VERTEX_PCT2 this is 12 + 4 + 4 * 2 = 24, the size of VertexPCT2.
    size = offset;
    numElements = index;
    return true;
}

const VertexDeclaration* VertexDeclarationCache::get(VertexFormat format) {
    for (VertexDeclaration& entry : _entries) {
        if (entry.format == 0) {
            if (!entry.init(format)) {
                log::errorFormatted("vertex format 0x%x can't be declared", format);
                return nullptr;
            }
            return &entry;
        }
        if (entry.format == format)
            return &entry;
    }
    log::errorFormatted("no room for the declaration of vertex format 0x%x", format);
    return nullptr;
}

}  // namespace engine
