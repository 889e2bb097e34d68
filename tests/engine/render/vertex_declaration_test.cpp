/*
 * Checks how a packed vertex format is unfolded into elements with an index, type and byte offset,
 * and how the cache hands out the results. The layout tests run init and compare the whole
 * declaration through expectElements; the cache tests compare pointers, because one format has to
 * give one declaration. Offsets are running sums, so a wrong element size shifts everything after
 * it.
 */
#include "engine/render/vertex_declaration.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/render/gl_api.h"

namespace {

using namespace engine;

struct Element {
    std::string name;
    int index;
    bool normalized;
    int size;
    int type;
    int offset;
};

// The ASSERT on the count returns before the loop could read beyond the filled elements, but it
// leaves only this helper, not the calling test.
void expectElements(const VertexDeclaration& decl, const std::vector<Element>& expected, int size) {
    ASSERT_EQ(decl.numElements, int(expected.size()));
    EXPECT_EQ(decl.size, size);
    for (size_t i = 0; i < expected.size(); ++i) {
        const VertexElement& e = decl.elements[i];
        EXPECT_EQ(e.name, expected[i].name) << i;
        EXPECT_EQ(e.index, expected[i].index) << i;
        EXPECT_EQ(e.normalized, expected[i].normalized) << i;
        EXPECT_EQ(e.size, expected[i].size) << i;
        EXPECT_EQ(e.type, expected[i].type) << i;
        EXPECT_EQ(e.offset, expected[i].offset) << i;
    }
}

TEST(VertexDeclaration, StandardVertexIsPositionColourUv) {
    VertexDeclaration decl;
    ASSERT_TRUE(decl.init(VERTEX_PCT2));
    EXPECT_EQ(decl.format, 0x88003u);
    expectElements(decl,
                   {{"position", 0, false, 3, GL_FLOAT, 0},
                    {"color", 1, true, 4, GL_UNSIGNED_BYTE, 12},
                    {"uv", 2, true, 2, GL_FLOAT, 16}},
                   24);
}

TEST(VertexDeclaration, IndicesCountOnlyWhatIsPresent) {
    VertexDeclaration colourOnly;
    ASSERT_TRUE(colourOnly.init(VERTEX_COLOR));
    expectElements(colourOnly, {{"color", 0, true, 4, GL_UNSIGNED_BYTE, 0}}, 4);

    // Position takes 12 bytes and colour 4, so uv starts at 16; its two floats end at 24, and the
    // three of uv2 bring the size to 36.
    VertexDeclaration twoSets;
    ASSERT_TRUE(twoSets.init(VERTEX_POSITION | VERTEX_COLOR | vertexFormatTexCoordSets(2) |
                             vertexFormatTexCoordSize(0, 2) | vertexFormatTexCoordSize(1, 3)));
    expectElements(twoSets,
                   {{"position", 0, false, 3, GL_FLOAT, 0},
                    {"color", 1, true, 4, GL_UNSIGNED_BYTE, 12},
                    {"uv", 2, true, 2, GL_FLOAT, 16},
                    {"uv2", 3, true, 3, GL_FLOAT, 24}},
                   16 + 20);

    VertexDeclaration extra;
    ASSERT_TRUE(extra.init(VERTEX_POSITION | vertexFormatExtraFloats(2)));
    expectElements(extra, {{"position", 0, false, 3, GL_FLOAT, 0}, {"", 1, false, 2, GL_FLOAT, 12}}, 20);
}

TEST(VertexDeclaration, FormatsBeyondTheElementTableAreRefused) {
    // Seven texture sets would need nine elements and size bits past bit 31.
    VertexDeclaration decl;
    EXPECT_FALSE(decl.init(VERTEX_POSITION | VERTEX_COLOR | vertexFormatTexCoordSets(7) | vertexFormatExtraFloats(1)));
    EXPECT_EQ(decl.numElements, 0);
    EXPECT_EQ(decl.format, 0u);
    EXPECT_FALSE(decl.init(vertexFormatTexCoordSets(5)));
}

TEST(VertexDeclarationCache, SamePointerForAFormatAndNothingForANinth) {
    VertexDeclarationCache cache;
    const VertexDeclaration* standard = cache.get(VERTEX_PCT2);
    ASSERT_NE(standard, nullptr);
    EXPECT_EQ(cache.get(VERTEX_PCT2), standard);
    for (unsigned extra = 1; extra <= 7; ++extra)
        ASSERT_NE(cache.get(VERTEX_POSITION | vertexFormatExtraFloats(extra)), nullptr) << extra;
    // The standard format and the seven above fill eight entries. A ninth is refused and nothing
    // is evicted, which keeps the pointers already handed out valid.
    EXPECT_EQ(cache.get(VERTEX_COLOR), nullptr);
    EXPECT_EQ(cache.get(VERTEX_PCT2), standard);
}

TEST(VertexDeclarationCache, FormatZeroLeavesItsEntryFree) {
    VertexDeclarationCache cache;
    // The pointer for format 0 leads to a free entry, so its contents change once a new format is
    // stored there.
    const VertexDeclaration* empty = cache.get(0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->numElements, 0);
    // The entry was not used up: the next format takes the same place.
    EXPECT_EQ(cache.get(VERTEX_PCT2), empty);
}

}  // namespace
