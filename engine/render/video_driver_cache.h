#pragma once
// A driver that records what would be drawn instead of drawing: each draw
// with a copy of its vertices (and indices), and the textures, program,
// declaration and blend state it would have used. Every record carries the
// whole state in force at its draw, so a record is complete even when the
// renderer did not repeat a setting that had not changed. The tree
// inspector's preview replays the records; tests and benchmarks count
// batches with it. Uniforms are not part of a record (they can be read back
// by name); the blend state is, packed mode and factors both.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/render/shader_program.h"
#include "engine/render/video_driver_null.h"

namespace engine {

class VideoDriverCache : public VideoDriverNull {
public:
    static constexpr int kSamplers = 16;

    struct RecordedDraw {
        PrimitiveType primitive = PrimitiveType::Points;
        bool indexed = false;
        VertexFormat format = 0;
        // The real driver's declaration (long-lived, not owned).
        const VertexDeclaration* declaration = nullptr;
        unsigned numVertices = 0;
        // vertex count × declaration size bytes (empty unless vertices are kept)
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
        unsigned numIndices = 0;
        spNativeTexture textures[kSamplers];
        // Counted, like the textures: a replay long after the recording
        // never reaches a program that has gone meanwhile.
        intrusive_ptr<ShaderProgram> program;
        blend_mode blend = blend_disabled;
        bool blending = false;
        unsigned cullFace = 0;
        BlendType blendSource = BlendType::One;
        BlendType blendDestination = BlendType::One;
        // Whether the blend factors were set after the packed blend mode
        // (the renderer sets the packed mode): the one set last is in force.
        bool blendFactorsLast = false;
    };

    // Counts of the setter calls, for telling repeated settings from changes.
    struct Calls {
        int setShaderProgram = 0;
        int setTexture = 0;
        int setBlendMode = 0;
        int setState = 0;
        int setBlendFunc = 0;
        int setRenderTarget = 0;
        int uniforms = 0;
    };

    // keepVertices false records the calls without copying their data.
    explicit VideoDriverCache(bool keepVertices = true) : _keepVertices(keepVertices) {}

    void begin(const Rect& viewport, const Color* clearColor) override;
    void draw(PrimitiveType primitive, const VertexDeclaration* decl, const void* vertices,
              unsigned numVertices) override;
    void drawIndexed(PrimitiveType primitive, const VertexDeclaration* decl, const void* vertices, unsigned numVertices,
                     const uint16_t* indices, unsigned numIndices) override;

    ShaderProgram* getShaderProgram() const override { return _state.program.get(); }
    void setDefaultSettings() override {}
    void setRenderTarget(spNativeTexture target) override;
    void setShaderProgram(ShaderProgram* program) override;
    void setTexture(int sampler, spNativeTexture texture) override;
    void setState(State state, unsigned value) override;
    void setBlendFunc(BlendType source, BlendType destination) override;
    void setBlendMode(blend_mode mode) override;

    void setUniformVec4(const char* name, const float* values, int count) override;
    void setUniformVec3(const char* name, const float* values, int count) override;
    void setUniformVec2(const char* name, const float* values, int count) override;
    void setUniformMatrix(const char* name, const float* matrix16) override;
    void setUniformFloat(const char* name, float value) override;
    void setUniformInt(const char* name, int value) override;

    const std::vector<RecordedDraw>& getDraws() const { return _draws; }
    const Calls& getCalls() const { return _calls; }
    // The values last given to a uniform (empty when it was never set).
    std::vector<float> getUniform(const std::string& name) const;
    // The rectangle that covers every vertex position (the first two floats
    // of each vertex) of the indexed draws recorded; empty before the first.
    const RectF& getRecordedArea() const { return _recordedArea; }
    // Forgets the draws, the area, the counts and the uniforms; the state stays.
    void clearRecording();

private:
    void record(PrimitiveType primitive, bool indexed, const VertexDeclaration* decl, const void* vertices,
                unsigned numVertices, const uint16_t* indices, unsigned numIndices);
    void recordUniform(const char* name, const float* values, int count);

    bool _keepVertices;
    void widenArea(const RecordedDraw& draw);

    std::vector<RecordedDraw> _draws;
    Calls _calls;
    std::map<std::string, std::vector<float>> _uniforms;
    // The state the next record takes.
    RecordedDraw _state;
    RectF _recordedArea;
    bool _areaStarted = false;
};

}  // namespace engine
