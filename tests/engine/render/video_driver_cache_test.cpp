// The recording driver: every record carries the whole state in force at
// its draw (also settings the renderer did not repeat), and the area of the
// indexed draws' positions.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render/video_driver_cache.h"

namespace {

using namespace engine;

class CountedProgram : public ShaderProgram {
public:
    unsigned getID() const override { return 7; }
};

TEST(VideoDriverCache, RecordsCarryTheStateInForce) {
    VideoDriverCache cache;
    intrusive_ptr<ShaderProgram> program(new CountedProgram());
    VertexDeclaration decl;
    decl.init(VERTEX_PCT2);
    const VertexPCT2 quad[4] = {{1, 2, 0, 0, 0, 0}, {1, 6, 0, 0, 0, 1}, {5, 2, 0, 0, 1, 0}, {5, 6, 0, 0, 1, 1}};
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};

    cache.setShaderProgram(program.get());
    cache.setBlendMode(blend_premultiplied_alpha);
    cache.setState(IVideoDriver::State::Blend, 1);
    cache.drawIndexed(IVideoDriver::PrimitiveType::Triangles, &decl, quad, 4, indices, 6);
    // The second batch: nothing set again.
    cache.drawIndexed(IVideoDriver::PrimitiveType::Triangles, &decl, quad, 4, indices, 6);
    cache.setBlendFunc(IVideoDriver::BlendType::SrcAlpha, IVideoDriver::BlendType::OneMinusSrcAlpha);
    cache.draw(IVideoDriver::PrimitiveType::Triangles, &decl, quad, 3);

    const auto& draws = cache.getDraws();
    ASSERT_EQ(draws.size(), 3u);
    for (const auto& draw : draws) {
        EXPECT_EQ(draw.program, program);
        EXPECT_EQ(draw.declaration, &decl);
        EXPECT_TRUE(draw.blending);
        EXPECT_EQ(draw.blend, blend_premultiplied_alpha);
    }
    EXPECT_FALSE(draws[1].blendFactorsLast);
    EXPECT_TRUE(draws[2].blendFactorsLast);
    EXPECT_EQ(draws[2].blendSource, IVideoDriver::BlendType::SrcAlpha);
    EXPECT_EQ(draws[0].indices, std::vector<uint16_t>(indices, indices + 6));
    EXPECT_EQ(draws[2].vertices.size(), 3 * sizeof(VertexPCT2));
    // The program stays alive while a record holds it.
    EXPECT_EQ(program->getRefCounter(), 1 + 1 + 3);  // ours, the state in force, three records
    // Only indexed draws widen the area.
    EXPECT_EQ(cache.getRecordedArea(), RectF(1, 2, 4, 4));
    cache.clearRecording();
    EXPECT_EQ(cache.getRecordedArea(), RectF());
    EXPECT_EQ(program->getRefCounter(), 2);
}

}  // namespace
